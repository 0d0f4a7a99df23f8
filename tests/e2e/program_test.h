#pragma once

// The frame of a whole-program test: a sandbox holding the program folder, a loopback server for
// the sites, and the program. Both are stopped before anything of the test goes, so a handler may
// use the test's members to the end. A failing test prints the program's log and standard error.

#include "common/http_test_server.h"
#include "headless_program.h"

#include <gtest/gtest.h>

#include <iostream>

class ProgramTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (program.IsRunning()) program.Kill();
        server.Stop();
        if (HasFailure()) std::cerr << home.Diagnostics().toStdString() << std::endl;
    }

    // A release folder "releases/<name>" holding one small file; its path.
    QString Release(const QString& name) {
        box.Write(QStringLiteral("releases/%1/%1.mkv").arg(name), QByteArray(120000, 'r'));
        return box.File(QStringLiteral("releases/") + name);
    }

    // The published column of a release's row for a site, "(no row)" when there is none.
    QString Published(const QString& release, const QString& site) const {
        const auto row = home.PostLogRowOf(release, SiteDomain(site));
        return row ? row->published : QStringLiteral("(no row)");
    }

    Sandbox box;
    ProgramHome home{box};
    HttpTestServer server;
    HeadlessProgram program{home};
};
