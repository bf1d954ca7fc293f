#include "ApacheDavServer.h"

#include "FileDigests.h"
#include "TestPrograms.h"
#include "WholeFiles.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string Apache = "/usr/sbin/apache2";
const std::string Htpasswd = "/usr/bin/htpasswd";
const fs::path Modules = "/usr/lib/apache2/modules";
// Apache drops root for this user; the folders it writes must be its own then.
constexpr const char* ServiceUser = "www-data";
constexpr auto StartLimit = std::chrono::seconds(30);
constexpr const char* Realm = "Vellicor test";

// A line of a digest password file: the user, the realm and the MD5 of the three.
std::string DigestLine(const std::string& user, const std::string& password) {
    const std::string text = user + ":" + Realm + ":" + password;
    std::FILE* file = std::tmpfile();
    FileDigests digests;
    const bool hashed = file && std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                        std::fseek(file, 0, SEEK_SET) == 0 &&
                        FileDigests::Of(file, static_cast<long long>(text.size()), digests);
    if (file) {
        std::fclose(file);
    }
    return hashed ? user + ":" + Realm + ":" + digests.md5 + "\n" : "";
}

int FreePort() {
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

bool Accepts(int port) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected =
        connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(client);
    return connected;
}

// False where the folder stays root's.
bool GiveToServiceUser(const fs::path& path) {
    const passwd* user = getpwnam(ServiceUser);
    return geteuid() != 0 || (user && chown(path.c_str(), user->pw_uid, user->pw_gid) == 0);
}

} // namespace

ApacheDavServer::ApacheDavServer() : ApacheDavServer(Options{}) {}

ApacheDavServer::ApacheDavServer(const Options& options) : folder("vellicor-dav-") {
    if (Installed()) {
        // Another program may take the free port before Apache listens on it.
        for (int attempt = 0; attempt < 3 && !Start(options); ++attempt) {
        }
    }
}

ApacheDavServer::~ApacheDavServer() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    }
}

bool ApacheDavServer::Installed() {
    return access(Apache.c_str(), X_OK) == 0 && access(Htpasswd.c_str(), X_OK) == 0 &&
           fs::exists(Modules / "mod_dav_fs.so");
}

bool ApacheDavServer::MakeFolder(const std::string& relative) const {
    fs::path path = Root();
    for (const fs::path& part : fs::path(relative)) {
        path /= part;
        std::error_code error;
        fs::create_directory(path, error);
        if (error || !GiveToServiceUser(path)) {
            return false;
        }
    }
    return true;
}

void ApacheDavServer::WriteFile(const std::string& relative, const std::string& bytes) const {
    WriteWholeFile(Root() / relative, bytes);
    GiveToServiceUser(Root() / relative);
}

std::string ApacheDavServer::RequestLog() const {
    return ReadWholeFile(folder.path / "requests.log");
}

bool ApacheDavServer::Start(const Options& options) {
    port = FreePort();
    fs::create_directories(Root());
    fs::create_directories(folder.path / "lock");
    // The service user passes through the folder to its own two.
    fs::permissions(folder.path, fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::add);
    const std::string passwords = (folder.path / "passwords").string();
    if (port == 0 || !GiveToServiceUser(Root()) || !GiveToServiceUser(folder.path / "lock") ||
        !RunProgram({Htpasswd, "-b", "-c", passwords, "writer", "secret"}) ||
        !RunProgram({Htpasswd, "-b", passwords, "reader", "secret"})) {
        return false;
    }
    std::ofstream(folder.path / "digest-passwords")
        << DigestLine("writer", "secret") << DigestLine("reader", "secret");
    fs::permissions(passwords, fs::perms::others_read, fs::perm_options::add);
    fs::permissions(folder.path / "digest-passwords", fs::perms::others_read,
                    fs::perm_options::add);
    WriteConfiguration(options);
    const std::string configuration = (folder.path / "apache.conf").string();
    const char* argv[] = {Apache.c_str(), "-f", configuration.c_str(), "-DFOREGROUND", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const bool spawned = posix_spawn(&child, Apache.c_str(), &actions, nullptr,
                                     const_cast<char**>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + StartLimit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) {
            return false;
        }
        if (Accepts(port)) {
            pid = child;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
    return false;
}

void ApacheDavServer::WriteConfiguration(const Options& options) const {
    const std::string root = folder.path.string();
    std::ofstream out(folder.path / "apache.conf");
    const auto module = [&](const char* name, const char* file) {
        out << "LoadModule " << name << " " << (Modules / file).string() << "\n";
    };
    module("mpm_event_module", "mod_mpm_event.so");
    module("authz_core_module", "mod_authz_core.so");
    module("authn_core_module", "mod_authn_core.so");
    module("authn_file_module", "mod_authn_file.so");
    module("auth_basic_module", "mod_auth_basic.so");
    module("authz_user_module", "mod_authz_user.so");
    module("dav_module", "mod_dav.so");
    module("dav_fs_module", "mod_dav_fs.so");
    if (options.digest) {
        module("auth_digest_module", "mod_auth_digest.so");
    }
    out << "ServerName 127.0.0.1\n"
        << "ServerRoot \"" << root << "\"\n"
        << "PidFile \"" << root << "/apache.pid\"\n"
        << "Mutex file:" << root << " default\n"
        << "ErrorLog \"" << root << "/error.log\"\n"
        << "LogFormat \"%m %U %>s %{Content-Type}i %{Cache-Control}i\" requests\n"
        << "CustomLog \"" << root << "/requests.log\" requests\n"
        << "Listen 127.0.0.1:" << port << "\n"
        << "DocumentRoot \"" << Root().string() << "\"\n"
        << "DavLockDB \"" << root << "/lock/DavLock\"\n"
        << "StartServers 1\nServerLimit 1\nThreadsPerChild 8\nMaxRequestWorkers 8\n";
    if (geteuid() == 0) {
        out << "User " << ServiceUser << "\nGroup " << ServiceUser << "\n";
    }
    if (!options.certificate.empty()) {
        module("ssl_module", "mod_ssl.so");
        out << "SSLEngine on\n"
            << "SSLCertificateFile \"" << options.certificate.string() << "\"\n"
            << "SSLCertificateKeyFile \"" << options.key.string() << "\"\n";
    }
    out << "<Directory \"" << Root().string() << "\">\n"
        << "  Dav On\n"
        << (options.digest ? "  AuthType Digest\n  AuthDigestProvider file\n"
                           : "  AuthType Basic\n")
        << "  AuthName \"" << Realm << "\"\n"
        << "  AuthUserFile \"" << root << (options.digest ? "/digest-passwords" : "/passwords")
        << "\"\n"
        << "  AuthzSendForbiddenOnFailure On\n"
        << "  <Limit GET HEAD OPTIONS PROPFIND>\n    Require valid-user\n  </Limit>\n"
        << "  <LimitExcept GET HEAD OPTIONS PROPFIND>\n    Require user writer\n  </LimitExcept>\n"
        << "</Directory>\n";
}
