#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <memory>

// How FtpTestServer runs pure-ftpd.
struct FtpServerOptions {
    // The system account the virtual user's uploads are written as. Not the test process's own
    // account on purpose: the program must cope with files owned by another user, as on a real
    // server. pure-pw refuses 0 for either.
    uid_t uid = 65534;  // nobody
    gid_t gid = 65534;  // nogroup

    // Swaps the argon2id hash pure-pw gives the password, which pure-pw calibrates to about a
    // second of CPU and so costs every login that much or (on a busy machine) several times
    // that, for a SHA-512 crypt(3) hash with 1000 rounds, which pure-ftpd checks in about a
    // millisecond. false keeps pure-pw's hash.
    bool fastLogins = true;

    // pure-ftpd's -0 (--notruncate). Observed with inotifywait on Debian 12's pure-ftpd 1.0.50:
    //   STOR dir/name.bin creates dir/.pureftpd-upload.T.P.S.R in the SAME folder as the final
    //   name (CREATE, OPEN, MODIFY..., CLOSE_WRITE), then rename(2)s it within that folder:
    //   MOVED_FROM .pureftpd-upload.T.P.S.R and MOVED_TO name.bin with one cookie. A name.bin
    //   already there stays whole until the rename replaces it.
    //   T.P.S.R are lower-case hex without padding: the session's start time (Unix seconds), the
    //   server's port, the session process's pid, a random 32-bit number; for example
    //   ".pureftpd-upload.6b210cba.560c.2e37.9fa95631". The name belongs to the FTP session, so
    //   successive uploads in one session reuse the same temporary name.
    //   A client killed mid-upload closes its data connection just as a finished one does, and in
    //   FTP's stream mode that is all that marks the end of a file: pure-ftpd renames the part it
    //   got to name.bin, logs it as a good transfer and hands it to the upload hook (a
    //   204800-byte upload whose curl was killed after 7680 bytes became a 7680-byte name.bin).
    //   So the final name appearing does NOT mean the whole file arrived. Only when the server's
    //   session process itself is killed is the temporary file removed and no final name made.
    // Without -0 the upload is written straight into name.bin (CREATE, MODIFY..., CLOSE_WRITE).
    bool temporaryNames = false;

    // pure-ftpd's -o (--uploadscript), served by a pure-uploadscript started beside it. Empty:
    // off. Otherwise an absolute path of an executable, run after every upload that ended,
    // including one whose client was killed half-way (see above: it gets the partial size), one
    // at a time in upload order, as root with "/" as its working folder. Its only argument is
    // the absolute path of the final file on this machine (not the path inside the FTP chroot;
    // spaces kept, no quoting); its environment adds UPLOAD_SIZE (bytes), UPLOAD_PERMS (octal,
    // "644"), UPLOAD_UID, UPLOAD_GID, UPLOAD_USER and UPLOAD_GROUP (the system owner,
    // "nobody"/"nogroup" by default) and UPLOAD_VUSER (the FTP login). The server hands each
    // path over through the fixed FIFO /var/run/pure-ftpd.upload.pipe, which it opens for
    // writing before it listens (waiting for pure-uploadscript to open it for reading), so only
    // one such server can run on a machine at a time: Start waits up to two minutes for a lock
    // that other test processes hold while they run one.
    QString uploadScript;
};

// Debian's pure-ftpd (scripts/install-deps.sh installs it) for one test: a real FTP server that
// writes uploads into a folder the program watches. It listens on 127.0.0.1 only, on a free port,
// with passive ports in a small free range on 127.0.0.1, anonymous logins off and one virtual
// user (pure-pw, puredb file in a private temporary folder) chrooted to the upload root and
// mapped to FtpServerOptions::uid/gid. The server runs in the foreground in a session of its
// own, so Stop can reach the per-connection processes it forks, which outlive the master.
//
// The command line (ports, paths and options vary):
//   /usr/sbin/pure-ftpd -S 127.0.0.1,PORT -l puredb:TMP/pureftpd.pdb -E -A -H -4
//       -p FIRST:LAST -P 127.0.0.1 -c 8 -g TMP/pure-ftpd.pid -O clf:TMP/transfers.log [-0] [-o]
//
// pure-ftpd writes its own messages to syslog only, which a container usually lacks; Log() shows
// what it prints and its transfer log.
class FtpTestServer {
public:
    using Options = FtpServerOptions;

    FtpTestServer();
    ~FtpTestServer();  // Stop()
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    // Why this harness cannot run here (not root, pure-ftpd, pure-pw or curl missing), for
    // GTEST_SKIP; empty when it can. A Start that fails after this said nothing is a fault.
    static QString Unavailable();

    // Creates uploadRoot if needed and gives it, and every folder already below it, to
    // options.uid/gid so the server can write there; files in it are left alone. Returns once
    // the server answers with its banner (at most about 10 s after launch), or false with
    // Error() saying why. Retries on a fresh port when another process took the chosen one.
    bool Start(const QString& uploadRoot, const Options& options = Options());
    // Ends the server, its sessions (uploads in flight are cut off) and pure-uploadscript:
    // SIGTERM to their process groups, SIGKILL after 5 s, and waits until none is left.
    void Stop();
    bool IsRunning() const;

    int Port() const { return port_; }
    QString User() const { return user_; }
    QString Password() const { return password_; }
    // "ftp://127.0.0.1:PORT/"
    QString Url() const;
    // "ftp://USER:PASSWORD@127.0.0.1:PORT/", for UploadSlowly and StartUpload.
    QString LoginUrl() const;
    // The upload root as the server sees it (canonical path), as the upload hook reports it.
    QString UploadRoot() const { return uploadRoot_; }
    QString Error() const { return error_; }
    // What pure-ftpd and pure-uploadscript printed, then the transfer log (one line per
    // upload: "127.0.0.1 - USER [date] "PUT /abs/path" 200 BYTES").
    QString Log() const;
    QStringList CommandLine() const { return commandLine_; }
    // pure-ftpd's process group, which its per-session processes share (they retitle
    // themselves "pure-ftpd (IDLE)" and the like, so the group is how to find them); 0 when
    // stopped.
    pid_t ProcessGroup() const { return serverGroup_; }

    // A name pure-ftpd gives an upload in flight with temporaryNames (file name, no folder).
    static bool IsTemporaryName(const QString& fileName);

private:
    bool Fail(const QString& why);
    bool CreateAccount(const QString& home, const Options& options);
    bool Launch(const Options& options);
    bool StartUploadScript(const QString& script);
    bool WaitForBanner(int timeoutMs);
    QString ConfigFile(const QString& name) const;

    std::unique_ptr<QTemporaryDir> config_;  // made anew by each Start, kept for Log()
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> uploadScript_;
    pid_t serverGroup_ = 0;  // pure-ftpd leads its own process group; its sessions stay in it
    pid_t scriptGroup_ = 0;
    int hookLock_ = -1;
    int port_ = 0;
    QString user_;
    QString password_;
    QString uploadRoot_;
    QString error_;
    QStringList commandLine_;
};

// Uploads localFile with curl as URL + remoteName, creating missing folders of remoteName on the
// server ("a/b/c.bin"). url is a server's LoginUrl(): its user and password go to --user.
// bytesPerSecond > 0 paces the upload: curl reads it from stdin ("-T -"), fed by a thread a
// twentieth of a second's worth at a time, so at most a few KiB arrive at once. curl's own
// --limit-rate is not used because it counts from before the login: after a login that took
// longer than size/rate (pure-ftpd's password hash takes seconds on a busy machine) it sends the
// whole file at once. 0 sends the file as fast as it can.
// The blocking form waits for curl (up to 30 s plus twice the time the rate needs) and is true
// when curl exits 0; otherwise error says what curl said and its exit code (67: the login was
// refused).
bool UploadSlowly(const QString& url, const QString& localFile, const QString& remoteName,
                  int bytesPerSecond, QString* error);
// The same upload left running, so a test can look at the folder while it is in flight; null
// with error set when curl cannot be started. Destroying the process kills curl, which the server
// takes for the end of the file (see FtpServerOptions::temporaryNames).
std::unique_ptr<QProcess> StartUpload(const QString& url, const QString& localFile,
                                      const QString& remoteName, int bytesPerSecond,
                                      QString* error);
// Waits up to timeoutMs for an upload from StartUpload; as UploadSlowly's result.
bool FinishUpload(QProcess& upload, int timeoutMs, QString* error);
