#pragma once

#include "web/web_password.h"

#include <QString>

#include <cstdio>

// `tesspar --set-web-password`: reads a new console password from `in` (twice and without echo,
// with prompts on `out`, when `in` is a terminal; else its first line) and stores its hash in
// `path`. Returns the process's exit status: 0 when stored. Every message goes to `out`; the
// password is never written anywhere but into the hash.
int RunSetWebPassword(std::FILE* in = stdin, std::FILE* out = stderr,
                      const QString& path = WebPasswordPath());
