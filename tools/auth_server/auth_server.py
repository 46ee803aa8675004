#!/usr/bin/env python3
"""A small local stand-in for the hosted account backend's Auth API (/auth/v1).

It speaks the endpoints the app uses, with the API's status codes and error body shapes, so that the
app (and the official JavaScript client, as a yardstick) can be run against it on one machine:

  POST /auth/v1/signup                     sign-up (confirmed at once, or by mail with --confirm-signups)
  POST /auth/v1/token?grant_type=password  password sign-in
  POST /auth/v1/token?grant_type=refresh_token
  POST /auth/v1/token?grant_type=pkce      exchange of a mailed code with its PKCE verifier
  POST /auth/v1/otp                        e-mail sign-in link (existing users only)
  POST /auth/v1/recover                    password-reset mail
  GET  /auth/v1/verify                     where mailed links lead: redirects with a code
  GET  /auth/v1/user, PUT /auth/v1/user    the signed-in user; password change
  POST /auth/v1/logout?scope=local|global|others

Users live in SQLite with scrypt password hashes; access tokens are HS256 JWTs with an expiry and a
unique id; refresh tokens rotate (a used one is refused) and are kept only as SHA-256 digests. The database
file is readable by its owner only. Every request must carry the publishable key as "apikey"; a client
that stops sending in the middle of a request is cut off after --request-timeout seconds. Mails are not
sent: their links are printed on standard output as "MAIL <type> <email> <link>".

The first line on standard output is the address it listens on (127.0.0.1, a free port unless --port
names one). It stops when its standard input closes. Python 3 standard library only.
"""

import argparse
import base64
import hashlib
import hmac
import json
import os
import secrets
import sqlite3
import string
import sys
import threading
import time
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlencode, urlsplit, urlunsplit

API_VERSION = "2024-01-01"
MAX_BODY = 1 << 20
CODE_LIFETIME = 300  # seconds a mailed link and its code stay valid
MIN_PASSWORD_LENGTH = 8


class ApiError(Exception):
    def __init__(self, status, code, message, extra=None):
        super().__init__(message)
        self.status = status
        self.code = code
        self.message = message
        self.extra = extra or {}


def now():
    return int(time.time())


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def b64url_decode(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


# ---- passwords and tokens


def hash_password(password):
    salt = secrets.token_bytes(16)
    digest = hashlib.scrypt(password.encode("utf-8"), salt=salt, n=2**14, r=8, p=1, dklen=32)
    return "scrypt$16384$8$1$%s$%s" % (b64url(salt), b64url(digest))


def password_matches(password, stored):
    try:
        _, n, r, p, salt, digest = stored.split("$")
        candidate = hashlib.scrypt(password.encode("utf-8"), salt=b64url_decode(salt),
                                   n=int(n), r=int(r), p=int(p), dklen=32)
        return hmac.compare_digest(candidate, b64url_decode(digest))
    except (ValueError, TypeError):
        return False


def weak_password_reasons(password):
    reasons = []
    if len(password) < MIN_PASSWORD_LENGTH:
        reasons.append("length")
    if not any(c.isalpha() for c in password) or not any(c.isdigit() for c in password):
        reasons.append("characters")
    return reasons


def make_jwt(secret, claims):
    header = b64url(json.dumps({"alg": "HS256", "typ": "JWT"}, separators=(",", ":")).encode())
    payload = b64url(json.dumps(claims, separators=(",", ":")).encode())
    signature = hmac.new(secret, ("%s.%s" % (header, payload)).encode(), hashlib.sha256).digest()
    return "%s.%s.%s" % (header, payload, b64url(signature))


def read_jwt(secret, token):
    try:
        header, payload, signature = token.split(".")
        expected = hmac.new(secret, ("%s.%s" % (header, payload)).encode(), hashlib.sha256).digest()
        if not hmac.compare_digest(expected, b64url_decode(signature)):
            return None
        if json.loads(b64url_decode(header)).get("alg") != "HS256":
            return None
        claims = json.loads(b64url_decode(payload))
    except (ValueError, TypeError, json.JSONDecodeError):
        return None
    if not isinstance(claims, dict) or not isinstance(claims.get("exp"), int) or claims["exp"] <= now():
        return None
    return claims


def token_digest(token):
    return hashlib.sha256(token.encode("utf-8")).hexdigest()


def s256(verifier):
    return b64url(hashlib.sha256(verifier.encode("ascii")).digest())


def plausible_email(text):
    if not isinstance(text, str) or len(text) > 255 or " " in text:
        return False
    local, at, domain = text.partition("@")
    return bool(local) and bool(at) and "." in domain.strip(".") and "@" not in domain


# ---- the store


def open_private_file(path):
    """Creates the database file readable by its owner only, and takes the rights of others from an
    existing one (SQLite gives its journal files the database file's mode)."""
    if path == ":memory:":
        return
    os.close(os.open(path, os.O_RDWR | os.O_CREAT, 0o600))
    os.chmod(path, 0o600)


class Store:
    def __init__(self, path):
        open_private_file(path)
        self.db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        self.lock = threading.Lock()
        self.hash_plain_refresh_tokens()
        self.db.executescript("""
            CREATE TABLE IF NOT EXISTS users (
                id TEXT PRIMARY KEY, email TEXT UNIQUE NOT NULL, password_hash TEXT NOT NULL,
                confirmed_at INTEGER, created_at INTEGER NOT NULL);
            CREATE TABLE IF NOT EXISTS sessions (
                id TEXT PRIMARY KEY, user_id TEXT NOT NULL, created_at INTEGER NOT NULL,
                ended INTEGER NOT NULL DEFAULT 0);
            CREATE TABLE IF NOT EXISTS refresh_tokens (
                token_hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, used INTEGER NOT NULL DEFAULT 0);
            CREATE TABLE IF NOT EXISTS mail_tokens (
                token TEXT PRIMARY KEY, user_id TEXT NOT NULL, type TEXT NOT NULL, redirect_to TEXT,
                code_challenge TEXT, created_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
            CREATE TABLE IF NOT EXISTS flow_states (
                auth_code TEXT PRIMARY KEY, user_id TEXT NOT NULL, code_challenge TEXT NOT NULL,
                type TEXT NOT NULL, created_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
        """)

    def hash_plain_refresh_tokens(self):
        """A database of an earlier version kept refresh tokens as they are: they are replaced by their
        digests, so that the sessions they belong to go on."""
        columns = [row[1] for row in self.db.execute("PRAGMA table_info(refresh_tokens)")]
        if "token" not in columns:
            return
        self.db.create_function("token_digest", 1, token_digest, deterministic=True)
        with self.db:
            self.db.execute("BEGIN")
            self.db.execute("UPDATE refresh_tokens SET token = token_digest(token)")
            self.db.execute("ALTER TABLE refresh_tokens RENAME COLUMN token TO token_hash")

    def one(self, sql, *args):
        return self.db.execute(sql, args).fetchone()

    def run(self, sql, *args):
        self.db.execute(sql, args)


# ---- the API


class AuthApi:
    def __init__(self, options, store, out):
        self.options = options
        self.store = store
        self.out = out
        self.secret = secrets.token_bytes(32)
        if options.token_secret_file:
            with open(options.token_secret_file, "rb") as secret_file:
                self.secret = secret_file.read().strip()

    def user_json(self, row):
        user_id, email, confirmed_at, created_at = row
        return {
            "id": user_id, "aud": "authenticated", "role": "authenticated", "email": email,
            "email_confirmed_at": iso(confirmed_at), "confirmed_at": iso(confirmed_at),
            "created_at": iso(created_at), "updated_at": iso(created_at),
            "app_metadata": {"provider": "email", "providers": ["email"]}, "user_metadata": {},
            "identities": [],
        }

    def user_row(self, column, value):
        return self.store.one(
            "SELECT id, email, confirmed_at, created_at FROM users WHERE %s = ?" % column, value)

    def issue_session(self, user_id, session_id=None):
        if session_id is None:
            session_id = str(uuid.uuid4())
            self.store.run("INSERT INTO sessions (id, user_id, created_at) VALUES (?, ?, ?)",
                           session_id, user_id, now())
        refresh = secrets.token_urlsafe(24)
        self.store.run("INSERT INTO refresh_tokens (token_hash, session_id) VALUES (?, ?)",
                       token_digest(refresh), session_id)
        row = self.user_row("id", user_id)
        lifetime = self.options.access_token_lifetime
        issued = now()
        access = make_jwt(self.secret, {
            "sub": user_id, "email": row[1], "aud": "authenticated", "role": "authenticated",
            "session_id": session_id, "iat": issued, "exp": issued + lifetime, "jti": str(uuid.uuid4()),
        })
        return {
            "access_token": access, "token_type": "bearer", "expires_in": lifetime,
            "expires_at": issued + lifetime, "refresh_token": refresh, "user": self.user_json(row),
        }

    def mail(self, kind, user_id, email, redirect_to, challenge):
        token = secrets.token_urlsafe(24)
        self.store.run(
            "INSERT INTO mail_tokens (token, user_id, type, redirect_to, code_challenge, created_at)"
            " VALUES (?, ?, ?, ?, ?, ?)", token, user_id, kind, redirect_to, challenge, now())
        link = "%s/auth/v1/verify?%s" % (self.options.address, urlencode(
            {"token": token, "type": kind, "redirect_to": redirect_to or ""}))
        self.out("MAIL %s %s %s" % (kind, email, link))

    def authorised_user(self, headers):
        scheme, _, token = (headers.get("Authorization") or "").partition(" ")
        claims = read_jwt(self.secret, token.strip()) if scheme.lower() == "bearer" else None
        if claims is None:
            raise ApiError(401, "bad_jwt", "invalid JWT: unable to parse or verify signature")
        session = self.store.one("SELECT ended FROM sessions WHERE id = ?", claims.get("session_id"))
        if session is None or session[0]:
            raise ApiError(403, "session_not_found", "Session from session_id claim in JWT does not exist")
        row = self.user_row("id", claims.get("sub"))
        if row is None:
            raise ApiError(403, "user_not_found", "User from sub claim in JWT does not exist")
        return row, claims

    # -- endpoints

    def signup(self, body, query):
        email, password = require_email(body), require_text(body, "password")
        reasons = weak_password_reasons(password)
        if reasons:
            raise weak_password(reasons)
        if self.user_row("email", email) is not None:
            raise ApiError(422, "user_already_exists", "User already registered")
        user_id = str(uuid.uuid4())
        confirmed = None if self.options.confirm_signups else now()
        self.store.run("INSERT INTO users (id, email, password_hash, confirmed_at, created_at)"
                       " VALUES (?, ?, ?, ?, ?)", user_id, email, hash_password(password), confirmed, now())
        if confirmed is not None:
            return 200, self.issue_session(user_id)
        self.mail("signup", user_id, email, first(query, "redirect_to"), challenge_of(body))
        return 200, self.user_json(self.user_row("id", user_id))

    def token(self, body, query):
        grant = first(query, "grant_type")
        if grant == "password":
            email, password = require_email(body), require_text(body, "password")
            row = self.store.one("SELECT id, password_hash, confirmed_at FROM users WHERE email = ?", email)
            if row is None or not password_matches(password, row[1]):
                raise ApiError(400, "invalid_credentials", "Invalid login credentials")
            if row[2] is None:
                raise ApiError(400, "email_not_confirmed", "Email not confirmed")
            return 200, self.issue_session(row[0])
        if grant == "refresh_token":
            digest = token_digest(require_text(body, "refresh_token"))
            row = self.store.one(
                "SELECT r.used, s.id, s.user_id, s.ended FROM refresh_tokens r JOIN sessions s"
                " ON s.id = r.session_id WHERE r.token_hash = ?", digest)
            if row is None or row[3]:
                raise ApiError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found")
            if row[0]:
                raise ApiError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used")
            self.store.run("UPDATE refresh_tokens SET used = 1 WHERE token_hash = ?", digest)
            return 200, self.issue_session(row[2], session_id=row[1])
        if grant == "pkce":
            code, verifier = require_text(body, "auth_code"), require_text(body, "code_verifier")
            row = self.store.one("SELECT user_id, code_challenge, created_at, used FROM flow_states"
                                 " WHERE auth_code = ?", code)
            if row is None or row[3] or row[2] + CODE_LIFETIME < now():
                raise ApiError(404, "flow_state_not_found", "invalid flow state, no valid flow state found")
            self.store.run("UPDATE flow_states SET used = 1 WHERE auth_code = ?", code)
            if not hmac.compare_digest(s256(verifier), row[1]):
                raise ApiError(403, "bad_code_verifier", "code challenge does not match previously saved code verifier")
            return 200, self.issue_session(row[0])
        raise ApiError(400, "validation_failed", "unsupported_grant_type")

    def otp(self, body, query):
        email = require_email(body)
        row = self.user_row("email", email)
        if row is None:
            if body.get("create_user", True) is False:
                raise ApiError(422, "otp_disabled", "Signups not allowed for otp")
            raise ApiError(422, "signup_disabled", "This server does not create users by e-mail link")
        self.mail("magiclink", row[0], email, first(query, "redirect_to"), challenge_of(body))
        return 200, {}

    def recover(self, body, query):
        email = require_email(body)
        row = self.user_row("email", email)
        if row is not None:  # an unknown address gets the same answer and no mail
            self.mail("recovery", row[0], email, first(query, "redirect_to"), challenge_of(body))
        return 200, {}

    def verify(self, query):
        token, kind = first(query, "token"), first(query, "type")
        row = self.store.one("SELECT user_id, type, redirect_to, code_challenge, created_at, used"
                             " FROM mail_tokens WHERE token = ?", token or "")
        redirect_to = row[2] if row else first(query, "redirect_to")
        if row is None or row[5] or row[1] != kind or row[4] + CODE_LIFETIME < now():
            return redirect(redirect_to, {"error": "access_denied", "error_code": "otp_expired",
                                          "error_description": "Email link is invalid or has expired"})
        self.store.run("UPDATE mail_tokens SET used = 1 WHERE token = ?", token)
        self.store.run("UPDATE users SET confirmed_at = COALESCE(confirmed_at, ?) WHERE id = ?", now(), row[0])
        if not row[3]:
            # Only the PKCE flow is served: a link without a challenge would have to carry tokens.
            return redirect(redirect_to, {"error": "invalid_request", "error_code": "flow_state_not_found",
                                          "error_description": "This server only hands out codes"})
        auth_code = str(uuid.uuid4())
        self.store.run("INSERT INTO flow_states (auth_code, user_id, code_challenge, type, created_at)"
                       " VALUES (?, ?, ?, ?, ?)", auth_code, row[0], row[3], kind, now())
        return redirect(redirect_to, {"code": auth_code})

    def get_user(self, headers):
        row, _ = self.authorised_user(headers)
        return 200, self.user_json(row)

    def put_user(self, headers, body):
        row, _ = self.authorised_user(headers)
        password = body.get("password")
        if password is not None:
            if not isinstance(password, str):
                raise ApiError(400, "validation_failed", "password must be a string")
            stored = self.store.one("SELECT password_hash FROM users WHERE id = ?", row[0])[0]
            if password_matches(password, stored):
                raise ApiError(422, "same_password", "New password should be different from the old password.")
            reasons = weak_password_reasons(password)
            if reasons:
                raise weak_password(reasons)
            self.store.run("UPDATE users SET password_hash = ? WHERE id = ?", hash_password(password), row[0])
        return 200, self.user_json(self.user_row("id", row[0]))

    def logout(self, headers, query):
        row, claims = self.authorised_user(headers)
        scope = first(query, "scope") or "global"
        if scope not in ("local", "global", "others"):
            raise ApiError(400, "validation_failed", "unsupported logout scope")
        if scope == "local":
            self.store.run("UPDATE sessions SET ended = 1 WHERE id = ?", claims["session_id"])
        elif scope == "global":
            self.store.run("UPDATE sessions SET ended = 1 WHERE user_id = ?", row[0])
        else:
            self.store.run("UPDATE sessions SET ended = 1 WHERE user_id = ? AND id != ?",
                           row[0], claims["session_id"])
        return 204, None

    def route(self, method, path, query, headers, body):
        if method == "GET" and path == "/auth/v1/verify":
            return self.verify(query)
        if method == "GET" and path == "/auth/v1/user":
            return self.get_user(headers)
        if method == "PUT" and path == "/auth/v1/user":
            return self.put_user(headers, body)
        posts = {
            "/auth/v1/signup": lambda: self.signup(body, query),
            "/auth/v1/token": lambda: self.token(body, query),
            "/auth/v1/otp": lambda: self.otp(body, query),
            "/auth/v1/recover": lambda: self.recover(body, query),
            "/auth/v1/logout": lambda: self.logout(headers, query),
        }
        if path in posts:
            if method != "POST":
                raise ApiError(405, "method_not_allowed", "method not allowed")
            return posts[path]()
        raise ApiError(404, "not_found", "no such endpoint")


def iso(seconds):
    return None if seconds is None else time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


def first(query, name):
    values = query.get(name)
    return values[0] if values else None


def require_text(body, name):
    value = body.get(name)
    if not isinstance(value, str) or not value:
        raise ApiError(400, "validation_failed", "%s is required" % name)
    return value


def require_email(body):
    email = require_text(body, "email").strip().lower()
    if not plausible_email(email):
        raise ApiError(400, "validation_failed", "Unable to validate email address: invalid format")
    return email


def challenge_of(body):
    challenge, method = body.get("code_challenge"), body.get("code_challenge_method")
    if not challenge:
        return None
    if not isinstance(challenge, str) or str(method).lower() != "s256":
        raise ApiError(400, "validation_failed", "only the s256 code challenge method is supported")
    if not 43 <= len(challenge) <= 128 or set(challenge) - set(string.ascii_letters + string.digits + "-_"):
        raise ApiError(400, "validation_failed", "malformed code challenge")
    return challenge


def weak_password(reasons):
    message = "Password should be at least %d characters and contain letters and digits." % MIN_PASSWORD_LENGTH
    return ApiError(422, "weak_password", message, {"weak_password": {"message": message, "reasons": reasons}})


def redirect(target, parameters):
    parts = urlsplit(target or "")
    query = "&".join(q for q in (parts.query, urlencode(parameters)) if q)
    return 303, ("location", urlunsplit((parts.scheme, parts.netloc, parts.path, query, "")))


# ---- HTTP


def make_handler(api, publishable_key, log, request_timeout):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "dorvalink-auth-server"
        timeout = request_timeout  # for every read and write of a connection

        def log_message(self, fmt, *args):
            # Only the method and path: queries may carry mailed tokens. A request that never arrived
            # whole has neither.
            if getattr(self, "command", None):
                log("%s %s" % (self.command, urlsplit(self.path).path))
            else:
                log(fmt % args)

        def do_GET(self):
            self.handle_api()

        def do_POST(self):
            self.handle_api()

        def do_PUT(self):
            self.handle_api()

        def handle_api(self):
            versioned = (self.headers.get("X-Supabase-Api-Version") or "") >= API_VERSION
            try:
                status, payload = self.answer()
            except ApiError as error:
                status = error.status
                if versioned:
                    payload = {"code": error.code, "message": error.message}
                else:
                    payload = {"code": error.status, "error_code": error.code, "msg": error.message}
                payload.update(error.extra)
            self.reply(status, payload, versioned)

        def answer(self):
            parts = urlsplit(self.path)
            if parts.path != "/auth/v1/verify" and not hmac.compare_digest(
                    (self.headers.get("apikey") or "").encode(), publishable_key.encode()):
                raise ApiError(401, "no_api_key", "Invalid API key")
            length = self.headers.get("Content-Length") or "0"
            if not length.isdigit():
                raise ApiError(400, "bad_json", "missing or malformed Content-Length")
            if int(length) > MAX_BODY:
                raise ApiError(413, "request_too_large", "request body too large")
            raw = self.rfile.read(int(length))
            body = {}
            if raw:
                try:
                    body = json.loads(raw.decode("utf-8"))
                except (UnicodeDecodeError, json.JSONDecodeError, RecursionError):
                    raise ApiError(400, "bad_json", "Could not parse request body as JSON")
                if not isinstance(body, dict):
                    raise ApiError(400, "bad_json", "request body must be a JSON object")
            with api.store.lock:
                return api.route(self.command, parts.path, parse_qs(parts.query), self.headers, body)

        def reply(self, status, payload, versioned):
            self.send_response(status)
            if versioned:
                self.send_header("X-Supabase-Api-Version", API_VERSION)
            body = b""
            if isinstance(payload, tuple):  # a redirect
                self.send_header(payload[0], payload[1])
            elif payload is not None:
                body = json.dumps(payload).encode("utf-8")
                self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--publishable-key", help="the key clients must send as apikey (default: a new one,"
                        " printed on the second line)")
    parser.add_argument("--confirm-signups", action="store_true", help="sign-ups wait for their mailed link")
    parser.add_argument("--access-token-lifetime", type=int, default=3600, help="seconds (default 3600)")
    parser.add_argument("--database", default=":memory:", help="SQLite file (default: in memory)")
    parser.add_argument("--quiet", action="store_true", help="no request log on standard error")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (default: a free one)")
    parser.add_argument("--request-timeout", type=float, default=10.0,
                        help="seconds a connection may stay silent before it is closed (default 10)")
    parser.add_argument("--token-secret-file", help="file holding the access tokens' signing secret, so that"
                        " they outlive a restart (default: a new secret)")
    options = parser.parse_args()
    if options.access_token_lifetime < 1:
        parser.error("--access-token-lifetime must be at least 1")
    if options.request_timeout <= 0:
        parser.error("--request-timeout must be positive")

    out_lock = threading.Lock()

    def out(line):
        with out_lock:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()

    def log(line):
        if not options.quiet:
            sys.stderr.write(line + "\n")
            sys.stderr.flush()

    key = options.publishable_key or "sb_publishable_" + secrets.token_urlsafe(23)[:31].replace("-", "x")
    store = Store(options.database)
    server = ThreadingHTTPServer(("127.0.0.1", options.port), None)
    options.address = "http://127.0.0.1:%d" % server.server_address[1]
    api = AuthApi(options, store, out)
    server.RequestHandlerClass = make_handler(api, key, log, options.request_timeout)
    server.daemon_threads = True
    out(options.address)
    if not options.publishable_key:
        out("KEY " + key)

    def stop_when_input_closes():
        while sys.stdin.buffer.read(4096):
            pass
        server.shutdown()

    threading.Thread(target=stop_when_input_closes, daemon=True).start()
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
