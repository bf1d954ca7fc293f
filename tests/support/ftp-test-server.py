"""FTP server for the uploader's tests, on a free loopback port.

Prints the port it listens on as the first line of standard output, then serves until it is
terminated or the process that started it has ended. Users: "writer" may do everything below the root, "reader" may only list and read;
both have the password "secret"; "anonymous" may list, read and store. With --silent it accepts
connections and never answers. With --tls-cert and --tls-key it speaks FTP over explicit TLS
and refuses any login or transfer that is not protected.

A few names make the server misbehave on purpose, so that the tests can meet replies and
failures that a well-behaved server seldom gives:
  CWD to a directory named "multi-line" or "long-reply" is refused with a multi-line reply;
  STOR of a file named "stall.bin" is never answered;
  STOR of a file named "drop.bin" drops the control connection;
  STOR of a file named "full.bin" is refused for want of space (552).
With --throttle it receives no more than that many bytes a second, so that a test can stop it
in the middle of a transfer; with --port it listens on that port, to come back where it was.
With --truncate it keeps only the first half of every file it receives, and still reports the
transfer complete; with --no-size it does not know the SIZE command; --no-passive and
--no-active refuse the data connections of that mode.
"""

import argparse
import logging
import os
import socket
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

MULTI_LINE_REPLY = [
    "550-The directory is locked.",
    "550-Ask the administrator",
    " to unlock it.",
    "550 Access denied.",
]
LONG_REPLY = ["550-" + "x" * 100, "550-" + "y" * 100, "550-" + "z" * 100, "550 End."]


class Misbehaviour:
    auth_failed_timeout = 0
    banner = "Test server ready."

    def ftp_CWD(self, path):
        name = os.path.basename(path.rstrip("/"))
        if name == "multi-line":
            return self.refuse(MULTI_LINE_REPLY)
        if name == "long-reply":
            return self.refuse(LONG_REPLY)
        return super().ftp_CWD(path)

    def ftp_STOR(self, file, mode="w"):
        name = os.path.basename(file)
        if name == "stall.bin":
            return None
        if name == "drop.bin":
            self.close()
            return None
        if name == "full.bin":
            self.respond("552 Insufficient storage space.")
            return None
        return super().ftp_STOR(file, mode)

    def refuse(self, lines):
        for line in lines[:-1]:
            self.push(line + "\r\n")
        self.respond(lines[-1])
        return None


class TestHandler(Misbehaviour, FTPHandler):
    pass


class TlsTestDataHandler(TLS_DTPHandler):
    def readable(self):
        # A client may begin the TLS handshake of a data connection before it sends its STOR;
        # the library would take that early data for a connection closed by the client. It
        # waits in the socket until the transfer begins.
        if self._ssl_requested and not self._ssl_established and not self.receive:
            return self._ssl_want_read
        return super().readable()


class ThrottledTlsTestDataHandler(TlsTestDataHandler, ThrottledDTPHandler):
    pass


class TlsTestHandler(Misbehaviour, TLS_FTPHandler):
    dtp_handler = TlsTestDataHandler
    tls_control_required = True
    tls_data_required = True


PARENT = os.getppid()


def end_with_parent():
    """A test killed for taking too long never stops its server; the server sees it go."""
    if os.getppid() != PARENT:
        os._exit(0)


def serve_silently(host, port):
    listener = socket.create_server((host, port), family=family_of(host))
    listener.settimeout(0.5)
    print(listener.getsockname()[1], flush=True)
    accepted = []
    while True:
        end_with_parent()
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            continue
        accepted.append(connection)


def family_of(host):
    return socket.AF_INET6 if ":" in host else socket.AF_INET


class TestDataHandler(ThrottledDTPHandler):
    pass


class TruncatingDataHandler(ThrottledDTPHandler):
    def close(self):
        # Before the file is closed and the transfer is reported complete.
        if not self._closed and self.receive and self.file_obj and not self.file_obj.closed:
            self.file_obj.flush()
            self.file_obj.truncate(self.file_obj.tell() // 2)
        super().close()


PASSIVE_COMMANDS = ("PASV", "EPSV")
ACTIVE_COMMANDS = ("PORT", "EPRT")


def without(handler, commands):
    handler.proto_cmds = {
        name: command for name, command in handler.proto_cmds.items() if name not in commands
    }


def serve_ftp(host, port, root, log, certificate, key, throttle, args):
    authorizer = DummyAuthorizer()
    authorizer.add_user("writer", "secret", root, perm="elradfmwMT")
    authorizer.add_user("reader", "secret", root, perm="elr")
    # The tests need an anonymous user who may store; the library warns of that.
    warnings.filterwarnings("ignore", "write permissions assigned to anonymous user")
    authorizer.add_anonymous(root, perm="elrw")
    handler = TestHandler
    if certificate:
        handler = TlsTestHandler
        handler.certfile = certificate
        handler.keyfile = key
        # Clients resume the control connection's TLS session on the data connection, which
        # OpenSSL refuses without a session context.
        handler.get_ssl_context().set_session_id(b"vellicor-test")
    handler.authorizer = authorizer
    if throttle:
        throttled = ThrottledTlsTestDataHandler if certificate else TestDataHandler
        throttled.read_limit = throttle
        handler.dtp_handler = throttled
    if args.truncate:
        handler.dtp_handler = TruncatingDataHandler
    refused = ("SIZE",) if args.no_size else ()
    refused += PASSIVE_COMMANDS if args.no_passive else ()
    refused += ACTIVE_COMMANDS if args.no_active else ()
    without(handler, refused)
    if log:
        logging.basicConfig(filename=log, level=logging.DEBUG)
    else:
        logging.basicConfig(level=logging.CRITICAL)
    server = FTPServer((host, port), handler)
    server.ioloop.call_every(0.5, end_with_parent)
    print(server.address[1], flush=True)
    server.serve_forever(timeout=0.5)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--root")
    parser.add_argument("--log")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--throttle", type=int, default=0)
    parser.add_argument("--truncate", action="store_true")
    parser.add_argument("--no-size", action="store_true")
    parser.add_argument("--no-passive", action="store_true")
    parser.add_argument("--no-active", action="store_true")
    args = parser.parse_args()
    if args.silent:
        serve_silently(args.host, args.port)
    else:
        serve_ftp(args.host, args.port, args.root, args.log, args.tls_cert, args.tls_key,
                  args.throttle, args)


if __name__ == "__main__":
    main()
