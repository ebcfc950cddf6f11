#!/usr/bin/env python3
"""HTTP and HTTPS servers on 127.0.0.1 for the tests of the HTTP client.

Usage: http_test_server.py DIR

Makes a certificate authority and server certificates with openssl in DIR (the authority the
client should trust is DIR/ca.pem), serves DIR/www, logs every request to DIR/requests.log
(listener, method, path, Authorization, User-Agent, tab-separated, "-" for a missing header),
keeps uploaded bodies in DIR/uploads, prints one line "ready name=port ..." once every listener
is up, and runs until its standard input closes.

Listeners: http (plain), https (certificate for 127.0.0.1 and localhost), wronghost (for
another name), expired, unknownca (from an authority nobody trusts), silent (accepts
connections and never answers).

Paths:
  GET  /files/NAME       www/NAME, Content-Type from www/NAME.ct when that exists
  GET  /chunked/NAME     the same in chunked transfer encoding
  GET  /status/CODE      that status with a small HTML page
  GET  /protected/NAME   www/NAME for Basic alice:s3cret, else 401 offering Basic
  *    /always401        401 offering Basic, always
  *    /redirect?to=URL&code=N   redirect (302 unless code says otherwise)
  GET  /loop             302 to itself
  GET  /headers          the request's header lines as text
  GET  /endless/CODE     that status and a body that never ends (no length; length=N claims
                         a Content-Length of N)
  GET  /drip?every=S     200 and a body that never ends, 2 bytes every S seconds
  GET  /stall?bytes=N    200 claiming 2N bytes, sends N of them and then nothing, until the
                         client hangs up
  GET  /late/NAME?after=S  www/NAME as /files/NAME serves it, after S seconds of silence
  POST /upload           keeps the body (uploads/N.body) and each multipart part
                         (uploads/N.part.NAME, with NAME.filename and NAME.type); 200
  POST /echo             the request body back, with the request's Content-Type
"""

import base64
import select
import email.parser
import email.policy
import http.server
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

ROOT = sys.argv[1]
WWW = os.path.join(ROOT, "www")
UPLOADS = os.path.join(ROOT, "uploads")
CERTS = os.path.join(ROOT, "certs")
LOG_LOCK = threading.Lock()
UPLOAD_COUNT = [0]
GOOD_NAMES = "IP:127.0.0.1,DNS:localhost"


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_authority(name):
    key, cert = os.path.join(CERTS, name + ".key"), os.path.join(CERTS, name + ".pem")
    openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", key)
    openssl("req", "-x509", "-new", "-key", key, "-subj", "/CN=Velmora test " + name, "-days", "2",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-out", cert)
    return key, cert


def make_server_cert(name, authority, names, days):
    key, csr, cert = (os.path.join(CERTS, name + ext) for ext in (".key", ".csr", ".pem"))
    ext = os.path.join(CERTS, name + ".ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=" + names + "\nbasicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", key)
    openssl("req", "-new", "-key", key, "-subj", "/CN=" + names.split(",")[0].split(":")[1], "-out", csr)
    # A negative number of days gives a certificate whose end lies before its start: expired.
    openssl("x509", "-req", "-in", csr, "-CA", authority[1], "-CAkey", authority[0], "-days", str(days),
            "-extfile", ext, "-out", cert)
    return cert, key


def make_certificates():
    os.makedirs(CERTS, exist_ok=True)
    trusted = make_authority("ca")
    stranger = make_authority("stranger")
    with open(os.path.join(ROOT, "ca.pem"), "wb") as out, open(trusted[1], "rb") as src:
        out.write(src.read())
    return {
        "https": make_server_cert("good", trusted, GOOD_NAMES, 2),
        "wronghost": make_server_cert("wronghost", trusted, "DNS:other.invalid", 2),
        "expired": make_server_cert("expired", trusted, GOOD_NAMES, -1),
        "unknownca": make_server_cert("unknownca", stranger, GOOD_NAMES, 2),
    }


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def log_request_line(self):
        line = "\t".join([self.server.name, self.command, self.path,
                          self.headers.get("Authorization", "-"), self.headers.get("User-Agent", "-")])
        with LOG_LOCK, open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write(line + "\n")

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def answer(self, code, body=b"", content_type=None, extra=()):
        self.send_response(code)
        if content_type:
            self.send_header("Content-Type", content_type)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def www_file(self, name):
        path = os.path.join(WWW, os.path.basename(urllib.parse.unquote(name)))
        if not os.path.isfile(path):
            return None, None
        with open(path, "rb") as f:
            data = f.read()
        content_type = None
        if os.path.isfile(path + ".ct"):
            with open(path + ".ct") as f:
                content_type = f.read().strip("\r\n")
        return data, content_type

    def handle_any(self):
        self.log_request_line()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        body = self.read_body() if self.command in ("POST", "PUT") else b""
        parts = url.path.split("/", 2)
        route = parts[1] if len(parts) > 1 else ""
        rest = parts[2] if len(parts) > 2 else ""
        if route == "files" and self.command == "GET":
            data, content_type = self.www_file(rest)
            if data is None:
                return self.answer(404, b"<html>no such file</html>", "text/html")
            return self.answer(200, data, content_type)
        if route == "late" and self.command == "GET":
            time.sleep(float(query.get("after", ["1"])[0]))
            data, content_type = self.www_file(rest)
            if data is None:
                return self.answer(404, b"<html>no such file</html>", "text/html")
            return self.answer(200, data, content_type)
        if route == "chunked" and self.command == "GET":
            data, content_type = self.www_file(rest)
            self.send_response(200)
            if content_type:
                self.send_header("Content-Type", content_type)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(data), 1000):
                piece = data[i:i + 1000]
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
            return None
        if route == "status":
            code = int(rest)
            return self.answer(code, b"<html><body>status %d page</body></html>" % code, "text/html")
        if route == "protected":
            expected = "Basic " + base64.b64encode(b"alice:s3cret").decode()
            if self.headers.get("Authorization") != expected:
                return self.answer(401, b"who are you?", "text/plain",
                                   [("WWW-Authenticate", 'Basic realm="velmora"')])
            data, content_type = self.www_file(rest)
            return self.answer(200, data, content_type)
        if route == "always401":
            return self.answer(401, b"never", "text/plain", [("WWW-Authenticate", 'Basic realm="velmora"')])
        if route == "redirect":
            code = int(query.get("code", ["302"])[0])
            return self.answer(code, b"", "text/plain", [("Location", query["to"][0])])
        if route == "loop":
            return self.answer(302, b"", "text/plain", [("Location", "/loop")])
        if route == "endless":
            return self.send_endless(int(rest), query.get("length", [None])[0])
        if route == "drip":
            return self.send_drip(float(query.get("every", ["0.5"])[0]))
        if route == "stall":
            return self.send_stall(int(query.get("bytes", ["0"])[0]))
        if route == "headers":
            return self.answer(200, str(self.headers).encode("latin-1"), "text/plain")
        if route == "upload" and self.command == "POST":
            return self.keep_upload(body)
        if route == "echo" and self.command == "POST":
            return self.answer(200, body, self.headers.get("Content-Type", "application/octet-stream"))
        return self.answer(404, b"<html>not here</html>", "text/html")

    def start_body(self, code, length=None):
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
        if length is not None:
            self.send_header("Content-Length", str(length))
        else:
            self.send_header("Connection", "close")  # the body ends when the connection does
        self.end_headers()
        self.close_connection = True

    def send_endless(self, code, length):
        self.start_body(code, length)
        block = b"endless " * 8192
        try:
            while True:
                self.wfile.write(block)
        except OSError:
            return None  # the client has had enough

    def send_drip(self, every):
        self.start_body(200, 10 ** 9)
        try:
            while True:
                self.wfile.write(b"..")
                self.wfile.flush()
                time.sleep(every)
        except OSError:
            return None

    def send_stall(self, count):
        self.start_body(200, 2 * count)
        try:
            self.wfile.write(b"s" * count)
            self.wfile.flush()
            # Nothing more; wait for the client to hang up (its socket then reads as ended).
            while True:
                readable, _, _ = select.select([self.connection], [], [], 1)
                if readable and not self.connection.recv(4096):
                    return None
        except OSError:
            return None

    def keep_upload(self, body):
        with LOG_LOCK:
            UPLOAD_COUNT[0] += 1
            n = UPLOAD_COUNT[0]
        stem = os.path.join(UPLOADS, str(n))
        with open(stem + ".body", "wb") as f:
            f.write(body)
        head = ("Content-Type: " + self.headers.get("Content-Type", "") + "\r\n\r\n").encode("latin-1")
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
        for part in message.iter_parts() if message.is_multipart() else []:
            name = part.get_param("name", header="content-disposition")
            with open(stem + ".part." + name, "wb") as f:
                f.write(part.get_payload(decode=True))
            filename = part.get_param("filename", header="content-disposition")
            if filename is not None:
                with open(stem + ".part." + name + ".filename", "w") as f:
                    f.write(filename)
                with open(stem + ".part." + name + ".type", "w") as f:
                    f.write(part.get_content_type())
        return self.answer(200, b"received %d bytes" % len(body), "text/plain")

    do_GET = do_POST = do_PUT = do_HEAD = handle_any


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, name, context=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.name = name
        self.context = context

    def handle_error(self, request, client_address):
        pass  # a client that hangs up early (as tests make it) is no news

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the request's own thread, so a client that stalls or gives up
        # holds no one else up.
        if self.context is None:
            return super().finish_request(request, client_address)
        try:
            request.settimeout(30)
            secure = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return None
        try:
            return super().finish_request(secure, client_address)
        finally:
            secure.close()


def main():
    os.makedirs(WWW, exist_ok=True)
    os.makedirs(UPLOADS, exist_ok=True)
    certificates = make_certificates()
    servers = [Server("http")]
    for name, (cert, key) in certificates.items():
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        servers.append(Server(name, context))
    silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    silent.bind(("127.0.0.1", 0))
    silent.listen(16)
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    ports = ["%s=%d" % (s.name, s.server_address[1]) for s in servers]
    ports.append("silent=%d" % silent.getsockname()[1])
    print("ready " + " ".join(ports), flush=True)
    sys.stdin.read()  # until the test closes our input
    os._exit(0)


if __name__ == "__main__":
    main()
