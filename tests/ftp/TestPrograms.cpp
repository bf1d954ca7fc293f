/*
 * Runs external programs to their end and uses them to make the certificates for the TLS tests.
 * MakeTestCertificates first makes two authorities and then the certificates they sign, because
 * each signing reads the authority's .pem and .key from the same folder. Every step goes through
 * RunProgram, and the first one that fails ends the chain with false.
 */
#include "TestPrograms.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

// The first word must be the program's full path, as posix_spawn does not search PATH, so words
// must not be empty. No shell is involved, so spaces and quotes in a word need no escaping.
bool RunProgram(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        // The cast only satisfies the signature of posix_spawn, which does not change the strings.
        // The pointers stay valid because words outlives the call.
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) {
        return false;
    }
    int status = 0;
    // Repeats a wait that a signal interrupted; otherwise status would be read before the program
    // has ended.
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    // A program killed by a signal counts as failed, as does any exit code other than 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

const std::string OpenSsl = "/usr/bin/openssl";

// A key pair on a small elliptic curve: quick to make, and every TLS library takes it.
bool MakeAuthority(const std::filesystem::path& folder, const std::string& name) {
    // With -x509 the request is signed with its own key at once, and -nodes leaves the key
    // unencrypted so that no passphrase is asked for.
    return RunProgram(
        {OpenSsl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-days", "2", "-subj", "/CN=Vellicor test authority " + name, "-keyout",
         (folder / (name + ".key")).string(), "-out", (folder / (name + ".pem")).string()});
}

bool MakeSigned(const std::filesystem::path& folder, const std::string& name,
                const std::string& authority, const std::string& altName) {
    // The alternative name is given at signing through this file, since the request itself does
    // not carry it.
    const std::filesystem::path extensions = folder / (name + ".ext");
    std::ofstream(extensions) << "subjectAltName=" << altName << "\n";
    const std::string request = (folder / (name + ".csr")).string();
    return RunProgram({OpenSsl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-subj", "/CN=" + name, "-keyout",
                       (folder / (name + ".key")).string(), "-out", request}) &&
           RunProgram({OpenSsl, "x509", "-req", "-in", request, "-CA",
                       (folder / (authority + ".pem")).string(), "-CAkey",
                       (folder / (authority + ".key")).string(), "-CAcreateserial", "-days", "2",
                       "-extfile", extensions.string(), "-out",
                       (folder / (name + ".pem")).string()});
}

// openssl of this system cannot date a certificate in the past; pyOpenSSL can.
bool MakeExpired(const std::filesystem::path& folder) {
    // The certificate is valid from three days ago until one day ago (-86400 seconds). It has the
    // right address and the trusted authority's signature, so its date is the only thing wrong
    // with it. The script reads ca.pem and ca.key, which must exist by then.
    static const char* script = R"(
import sys
from OpenSSL import crypto
folder = sys.argv[1]
ca = crypto.load_certificate(crypto.FILETYPE_PEM, open(folder + "/ca.pem", "rb").read())
ca_key = crypto.load_privatekey(crypto.FILETYPE_PEM, open(folder + "/ca.key", "rb").read())
key = crypto.PKey()
key.generate_key(crypto.TYPE_RSA, 2048)
cert = crypto.X509()
cert.set_version(2)
cert.set_serial_number(7)
cert.get_subject().CN = "expired"
cert.set_issuer(ca.get_subject())
cert.gmtime_adj_notBefore(-3 * 86400)
cert.gmtime_adj_notAfter(-86400)
cert.add_extensions([crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1")])
cert.set_pubkey(key)
cert.sign(ca_key, "sha256")
open(folder + "/expired.pem", "wb").write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
open(folder + "/expired.key", "wb").write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
)";
    // A missing pyOpenSSL makes the script exit with an error, and so makes the whole set count as
    // not made.
    return RunProgram({"/usr/bin/python3", "-c", script, folder.string()});
}

} // namespace

bool MakeTestCertificates(const std::filesystem::path& folder) {
    return MakeAuthority(folder, "ca") && MakeAuthority(folder, "other-ca") &&
           MakeSigned(folder, "server", "ca", "IP:127.0.0.1") &&
           MakeSigned(folder, "wrong-name", "ca", "DNS:other.invalid") &&
           MakeSigned(folder, "untrusted", "other-ca", "IP:127.0.0.1") && MakeExpired(folder);
}
