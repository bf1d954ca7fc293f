"""FTP server for the uploader's tests, on a free loopback port.

Prints the port it listens on as the first line of standard output, then serves until it is
terminated. Users: "writer" may do everything below the root, "reader" may only list and read;
both have the password "secret"; "anonymous" may list, read and store. With --silent it accepts connections and never answers.

A few names make the server misbehave on purpose, so that the tests can meet replies and
failures that a well-behaved server seldom gives:
  CWD to a directory named "multi-line" or "long-reply" is refused with a multi-line reply;
  STOR of a file named "stall.bin" is never answered;
  STOR of a file named "drop.bin" drops the control connection.
"""

import argparse
import logging
import os
import socket
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

MULTI_LINE_REPLY = [
    "550-The directory is locked.",
    "550-Ask the administrator",
    " to unlock it.",
    "550 Access denied.",
]
LONG_REPLY = ["550-" + "x" * 100, "550-" + "y" * 100, "550-" + "z" * 100, "550 End."]


class TestHandler(FTPHandler):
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
        return super().ftp_STOR(file, mode)

    def refuse(self, lines):
        for line in lines[:-1]:
            self.push(line + "\r\n")
        self.respond(lines[-1])
        return None


def serve_silently(host):
    listener = socket.create_server((host, 0), family=family_of(host))
    print(listener.getsockname()[1], flush=True)
    accepted = []
    while True:
        connection, _ = listener.accept()
        accepted.append(connection)


def family_of(host):
    return socket.AF_INET6 if ":" in host else socket.AF_INET


def serve_ftp(host, root, log):
    authorizer = DummyAuthorizer()
    authorizer.add_user("writer", "secret", root, perm="elradfmwMT")
    authorizer.add_user("reader", "secret", root, perm="elr")
    # The tests need an anonymous user who may store; the library warns of that.
    warnings.filterwarnings("ignore", "write permissions assigned to anonymous user")
    authorizer.add_anonymous(root, perm="elrw")
    TestHandler.authorizer = authorizer
    if log:
        logging.basicConfig(filename=log, level=logging.DEBUG)
    else:
        logging.basicConfig(level=logging.CRITICAL)
    server = FTPServer((host, 0), TestHandler)
    print(server.address[1], flush=True)
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--root")
    parser.add_argument("--log")
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()
    if args.silent:
        serve_silently(args.host)
    else:
        serve_ftp(args.host, args.root, args.log)


if __name__ == "__main__":
    main()
