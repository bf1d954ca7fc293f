/*
 * Runs a private sshd as a child process for as long as the object lives. The constructor makes
 * the keys once and then tries up to three ports; each try writes a configuration and known-hosts
 * files for its port, starts sshd and watches its log until it listens. The port stays 0 until
 * that has succeeded, which is what Started() reports, and pid is 0 whenever there is no child to
 * stop.
 */
#include "SshTestServer.h"

#include "TestPrograms.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string KeyGen = "/usr/bin/ssh-keygen";
// Has to be an absolute path: sshd refuses to start without one, and execv does not search PATH.
const std::string Sshd = "/usr/sbin/sshd";

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. The
// port is released on return and could be taken before sshd binds it, which is why the constructor
// tries more than once. Returns 0 on failure.
int FreeLoopbackPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(probe);
    return port;
}

// Keeps the first two fields of the .pub file, the key type and the key, and drops the comment
// after them.
std::string PublicKey(const fs::path& key) {
    std::ifstream in(key.string() + ".pub");
    std::string type, text;
    in >> type >> text;
    return type + " " + text;
}

// sshd writes to its log once it listens, or ends when it cannot; an ended one is reaped and
// its id forgotten.
bool WaitUntilListening(pid_t& pid, const fs::path& log) {
    // Waits at most 500 times 20 ms, about ten seconds. On a timeout pid is left set, so that the
    // caller can stop the child.
    for (int wait = 0; wait < 500; ++wait) {
        std::ifstream in(log);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        if (text.find("Server listening") != std::string::npos) {
            return true;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            return false;
        }
        usleep(20000);
    }
    return false;
}

void Stop(pid_t& pid) {
    if (pid == 0) {
        return;
    }
    kill(pid, SIGTERM);
    // Waiting reaps the child, so no zombie is left; a wait interrupted by a signal is repeated.
    while (waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
    }
    pid = 0;
}

} // namespace

std::string SshTestServer::UserName() {
    const passwd* user = getpwuid(getuid());
    return user ? user->pw_name : "";
}

SshTestServer::SshTestServer()
    : base("vellicor-ssh-"), keys(base.path / "keys"), folder(base.path / "files") {
    fs::create_directories(keys);
    fs::create_directories(folder);
    // Run by root, sshd wants the empty folder of its privilege separation, which the system
    // makes at boot where the server is installed as a service.
    if (geteuid() == 0) {
        // The result is ignored because the folder may already exist.
        mkdir("/run/sshd", 0755);
    }
    if (!MakeKeys()) {
        return;
    }
    for (int attempt = 0; attempt < 3 && port == 0; ++attempt) {
        Start(FreeLoopbackPort());
    }
}

SshTestServer::~SshTestServer() {
    Stop(pid);
}

bool SshTestServer::MakeKeys() {
    for (const char* name : {"host", "other-host", "user"}) {
        if (!RunProgram({KeyGen, "-q", "-t", "ed25519", "-N", "", "-f", (keys / name).string()})) {
            return false;
        }
    }
    std::ofstream(keys / "authorized_keys") << PublicKey(keys / "user") << "\n";
    // Holds the right key but under port 1, while the server listens on a port the kernel chose,
    // so a client finds no entry for it.
    std::ofstream(keys / "unknown_known_hosts")
        << "[127.0.0.1]:1 " << PublicKey(keys / "host") << "\n";
    return true;
}

bool SshTestServer::Start(int candidatePort) {
    const fs::path config = keys / "sshd_config";
    // StrictModes is off so that sshd does not reject the key file over the owner or mode of the
    // folders above it. The temporary stream closes at the end of the statement, so the file is
    // complete before sshd reads it.
    std::ofstream(config) << "ListenAddress 127.0.0.1:" << candidatePort << "\n"
                          << "HostKey " << (keys / "host").string() << "\n"
                          << "AuthorizedKeysFile " << (keys / "authorized_keys").string() << "\n"
                          << "AllowUsers " << UserName() << "\n"
                          << "PidFile none\nUsePAM no\nStrictModes no\n"
                          << "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                          << "PermitRootLogin prohibit-password\n"
                          << "Subsystem sftp internal-sftp\n";
    const std::string entry = "[127.0.0.1]:" + std::to_string(candidatePort) + " ";
    std::ofstream(keys / "known_hosts") << entry << PublicKey(keys / "host") << "\n";
    std::ofstream(keys / "changed_known_hosts") << entry << PublicKey(keys / "other-host") << "\n";

    // One log for each port, so that a line from an earlier try is not taken for this one's.
    const fs::path log = base.path / ("sshd-" + std::to_string(candidatePort) + ".log");
    // With -D sshd stays in the foreground, so the forked pid is the server itself and can be
    // signalled and reaped.
    std::vector<std::string> words{Sshd, "-D", "-E", log.string(), "-f", config.string()};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        // A test killed for taking too long never stops its server: it ends with the test.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process.
        _exit(127);
    }
    // A failed fork gives -1, which must not stay in pid: kill(-1) would signal every process the
    // user may signal.
    if (pid < 0) {
        pid = 0;
    }
    if (pid == 0) {
        return false;
    }
    if (!WaitUntilListening(pid, log)) {
        Stop(pid);
        return false;
    }
    port = candidatePort;
    return true;
}
