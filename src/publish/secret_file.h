#pragma once

#include <QString>

// A password kept in a file of its own, so that tesspar.ini can be shown and shared without it.
struct SecretFileResult {
    int status = 0;   // 1 read; 0 refused or unreadable (message says why)
    QString message;  // names the file, never its content
    QString secret;   // the first line, without its line break
};

// Reads the password file `path` (relative names are taken from the program folder). A file that
// the group or others may read is refused, as ssh refuses such a key: the password is then no
// longer the operator's alone. An empty file gives an empty password.
SecretFileResult ReadSecretFile(const QString& path);
