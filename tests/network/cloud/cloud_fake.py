#!/usr/bin/env python3
"""A loopback HTTPS server that serves the slice of each cloud service that the clients use.

Prints its port on the first line of standard output, logs one JSON line per request to --log
(method, path, the headers the tests look at, the body of POSTs), and ends when its standard
input closes. Files come from --data: dropbox/, box/ and docs/ hold each service's files
(folders are folders); 4shared uses box/ as well.

Dropbox (API v2, OAuth 2 code flow with PKCE)
  GET  /oauth2/authorize      a page with "Allow" and "Deny" links; they redirect to the
                              redirect_uri with code (or error) and the state
  POST /oauth2/token          code (checked against its PKCE challenge) or refresh_token
  POST /2/files/list_folder, /2/files/list_folder/continue
  POST /2/files/download      (the content host; the same server here)
Box (API 2.0)
  GET  /api/oauth2/authorize  like Dropbox's page
  POST /oauth2/token          (client_id "zvtestbox")
  GET  /2.0/folders/ID/items, /2.0/files/ID/content (a redirect to /dl/...), /dl/SIG/ID
Google Docs
  GET  /feeds/default/private/full   Basic credentials docs@example.com / docs-secret
  GET  /docs/N                       a document's content (Range honoured)
4shared
  POST /jax2/DesktopApp       login, getRoot, getItems, getDirectLink (user "fs" password "fs-secret")
  GET  /4s/ID                 a file's content
Repository search
  GET  /repo/service/search/keyword.atom?q=..   the feed in search.atom, Basic auth when the
                              control "searchAuth" is set (user "repo" password "repo-secret")
  GET  /files/NAME            a file of files/, for anybody
GET /control?name=value sets a behaviour:
  pageSize=N       entries per listing page (Dropbox and Box)
  expire=1         the current access tokens stop working (401, expired)
  refuseRefresh=1  refresh tokens are refused
  rotateRefresh=1  a refresh token works once: each renewal spends it and issues the next one
  stall=K          file bodies stop after K bytes until the client goes away
  fail=PATH        requests whose path starts with PATH answer 500
  cut=PATH         replies whose path starts with PATH announce their length and close half-way
  docsCount=N      the documents feed lists N generated documents instead of docs/
  spin=K           Dropbox listings never end: after the first page every continuation brings
                   no entries, has_more and a cursor that repeats every K continuations (K=1:
                   the cursor it was sent)
  nextLoop=K       documents feed pages link round K pages: page K-1's next link is the first
                   page's address (K=1: a next link to itself)
  searchAuth=1     the search asks for Basic credentials
  hold=PATH        requests whose path starts with PATH wait until hold is set again (or cleared)
"""

import argparse
import base64
import hashlib
import html
import json
import os
import sys
import threading
import urllib.parse
import http.server

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "foundation"))
import http_test_server  # noqa: E402  the loopback server's start, shared with the URL-loading tests

CHUNK = 256 * 1024
DROPBOX_KEY = "zvtestdropbox01"
BOX_CLIENT = "zvtestbox"
DOCS_USER, DOCS_PASSWORD = "docs@example.com", "docs-secret"
FS_USER, FS_PASSWORD = "fs", "fs-secret"
FS_TAG = "!!!zvplayer!!:"
REPO_USER, REPO_PASSWORD = "repo", "repo-secret"

state_lock = threading.Lock()
released = threading.Condition(state_lock)
state = {
    "pageSize": 1000,
    "expire": False,
    "refuseRefresh": False,
    "rotateRefresh": False,
    "stall": None,
    "fail": None,
    "cut": None,
    "docsCount": None,
    "spin": None,
    "nextLoop": None,
    "searchAuth": False,
    "hold": None,
    "codes": {},  # code -> (client, challenge, redirect)
    "access": set(),
    "refresh": set(),
    "serial": 0,
}
log_lock = threading.Lock()


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def new_token(prefix):
    with state_lock:
        state["serial"] += 1
        return "%s-%d" % (prefix, state["serial"])


class Handler(http_test_server.Handler):
    data = None

    # ---- plumbing

    def record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "auth": self.headers.get("Authorization", ""),
            "range": self.headers.get("Range", ""),
            "arg": self.headers.get("Dropbox-API-Arg", ""),
            "soapaction": self.headers.get("SOAPAction"),
            "contentType": self.headers.get("Content-Type", ""),
            "body": body.decode("utf-8", "replace"),
        }
        with log_lock, open(self.log_path, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def reply(self, code, body, headers=None):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(code)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if state["cut"] and self.path.startswith(state["cut"]):
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(body)

    def json_reply(self, code, value, headers=None):
        h = {"Content-Type": "application/json"}
        h.update(headers or {})
        self.reply(code, json.dumps(value), h)

    def bearer_ok(self):
        auth = self.headers.get("Authorization", "")
        token = auth[len("Bearer "):] if auth.startswith("Bearer ") else None
        with state_lock:
            return token is not None and token in state["access"] and not state["expire"]

    def expired(self):
        self.json_reply(401, {"error_summary": "expired_access_token/..", "error": {".tag": "expired_access_token"}})

    def basic_ok(self, user, password):
        expected = "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
        return self.headers.get("Authorization") == expected

    def local(self, root, relative):
        base = os.path.realpath(os.path.join(self.data, root))
        full = os.path.realpath(os.path.join(base, relative.lstrip("/")))
        if full != base and not full.startswith(base + os.sep):
            return None
        return full

    def serve_file(self, full, extra=None):
        size = os.path.getsize(full)
        start = 0
        header = self.headers.get("Range", "")
        if header.startswith("bytes=") and header.endswith("-"):
            try:
                start = int(header[len("bytes="):-1])
            except ValueError:
                start = 0
            if start >= size and size > 0:
                self.reply(416, b"", {"Content-Range": "bytes */%d" % size})
                return
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, max(size - 1, 0), size))
        else:
            self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        length = size - start
        self.send_header("Content-Length", str(length))
        self.end_headers()
        cut = state["cut"] and self.path.startswith(state["cut"])
        stall = state["stall"]
        limit = length // 2 if cut else (stall if stall is not None else length)
        sent = 0
        try:
            with open(full, "rb") as f:
                f.seek(start)
                while sent < limit:
                    piece = f.read(min(CHUNK, limit - sent))
                    if not piece:
                        break
                    self.wfile.write(piece)
                    sent += len(piece)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
            return
        if sent < length:
            if stall is not None and not cut:
                self.wait_for_client()
            self.close_connection = True

    # ---- dispatch

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_HEAD(self):
        self.handle_any()

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        parsed = urllib.parse.urlsplit(self.path)
        path, query = parsed.path, dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True))
        with released:
            held = state["hold"]
            while held and path.startswith(held) and state["hold"] == held:
                released.wait(1)
        if state["fail"] and path.startswith(state["fail"]):
            self.reply(500, b"failure asked for")
            return
        routes = [
            ("/control", self.control),
            ("/oauth2/authorize", self.authorize_page),
            ("/api/oauth2/authorize", self.authorize_page),
            ("/oauth2/allow", self.allow),
            ("/oauth2/token", self.token),
            ("/2/files/list_folder", self.dropbox_list),
            ("/2/files/download", self.dropbox_download),
            ("/2.0/folders/", self.box_items),
            ("/2.0/files/", self.box_content),
            ("/dl/", self.box_download),
            ("/feeds/default/private/full", self.docs_feed),
            ("/docs/", self.docs_content),
            ("/jax2/DesktopApp", self.soap),
            ("/4s/", self.fs_content),
            ("/repo/service/search/keyword.atom", self.search_feed),
            ("/files/", self.plain_file),
        ]
        for prefix, handler in routes:
            if path == prefix or (prefix.endswith("/") and path.startswith(prefix)) or path.startswith(prefix + "/"):
                handler(path, query, body)
                return
        self.reply(404, b"no such path")

    def control(self, path, query, body):
        with state_lock:
            for name, value in query.items():
                if name in ("pageSize", "stall", "docsCount", "spin", "nextLoop"):
                    state[name] = int(value) if value != "" else None
                elif name in ("expire", "refuseRefresh", "rotateRefresh", "searchAuth"):
                    state[name] = value == "1"
                    if name == "expire" and state[name]:
                        state["access"].clear()
                        state["expire"] = False
                else:
                    state[name] = value or None
            released.notify_all()
        self.reply(200, b"ok")

    # ---- OAuth

    def authorize_page(self, path, query, body):
        params = {
            "redirect_uri": query.get("redirect_uri", ""),
            "state": query.get("state", ""),
            "client": query.get("client_id", ""),
            "challenge": query.get("code_challenge", ""),
        }
        allow = "/oauth2/allow?" + urllib.parse.urlencode(dict(params, answer="allow"))
        deny = "/oauth2/allow?" + urllib.parse.urlencode(dict(params, answer="deny"))
        page = (
            "<html><head><title>Sign in</title></head><body><p>Let the application see your files?</p>"
            '<p><a href="%s">Allow</a></p><p><a href="%s">Deny</a></p></body></html>'
            % (html.escape(allow), html.escape(deny))
        )
        self.reply(200, page, {"Content-Type": "text/html; charset=utf-8"})

    def allow(self, path, query, body):
        redirect = query.get("redirect_uri", "")
        if query.get("answer") == "allow":
            code = new_token("code")
            with state_lock:
                state["codes"][code] = (query.get("client"), query.get("challenge"), redirect)
            target = redirect + "?" + urllib.parse.urlencode({"code": code, "state": query.get("state", "")})
        else:
            target = redirect + "?" + urllib.parse.urlencode({"error": "access_denied", "state": query.get("state", "")})
        self.reply(302, b"", {"Location": target})

    def token(self, path, query, body):
        form = dict(urllib.parse.parse_qsl(body.decode()))
        grant = form.get("grant_type")
        client = form.get("client_id")
        rotate = False
        if grant == "authorization_code":
            with state_lock:
                entry = state["codes"].pop(form.get("code", ""), None)
            if not entry or entry[0] != client or entry[2] != form.get("redirect_uri"):
                self.json_reply(400, {"error": "invalid_grant"})
                return
            if entry[1]:
                verifier = form.get("code_verifier", "")
                if b64url(hashlib.sha256(verifier.encode()).digest()) != entry[1]:
                    self.json_reply(400, {"error": "invalid_grant", "error_description": "code verifier"})
                    return
        elif grant == "refresh_token":
            with state_lock:
                known = form.get("refresh_token") in state["refresh"] and not state["refuseRefresh"]
                rotate = known and state["rotateRefresh"]
                if rotate:
                    state["refresh"].discard(form.get("refresh_token"))
            if not known:
                self.json_reply(400, {"error": "invalid_grant"})
                return
        else:
            self.json_reply(400, {"error": "unsupported_grant_type"})
            return
        access = new_token("access")
        reply = {"access_token": access, "token_type": "bearer", "expires_in": 14400}
        if grant == "authorization_code" or rotate:
            refresh = new_token("refresh")
            reply["refresh_token"] = refresh
            reply["uid"] = "4242"
            with state_lock:
                state["refresh"].add(refresh)
        with state_lock:
            state["access"].add(access)
        self.json_reply(200, reply)

    # ---- Dropbox

    def dropbox_entries(self, folder):
        entries = []
        for name in sorted(os.listdir(folder)):
            full = os.path.join(folder, name)
            display = "/" + os.path.relpath(full, self.local("dropbox", "")).replace(os.sep, "/")
            if os.path.isdir(full):
                entries.append({".tag": "folder", "name": name, "path_lower": display.lower(),
                                "path_display": display, "id": "id:" + display})
            else:
                entries.append({".tag": "file", "name": name, "path_lower": display.lower(),
                                "path_display": display, "id": "id:" + display, "size": os.path.getsize(full),
                                "rev": "0123456789abcdef"})
        return entries

    def dropbox_list(self, path, query, body):
        if not self.bearer_ok():
            self.expired()
            return
        try:
            args = json.loads(body or b"{}")
        except ValueError:
            self.json_reply(400, {"error_summary": "bad json"})
            return
        if path.endswith("/continue"):
            try:
                cursor = json.loads(base64.b64decode(args.get("cursor", "")))
            except ValueError:
                self.json_reply(409, {"error_summary": "reset/..", "error": {".tag": "reset"}})
                return
            folder_path, offset, version = cursor["path"], cursor["offset"], cursor["version"]
        else:
            folder_path, offset, version = args.get("path", ""), 0, None
        folder = self.local("dropbox", folder_path)
        if folder is None or not os.path.isdir(folder):
            self.json_reply(409, {"error_summary": "path/not_found/..", "error": {".tag": "path"}})
            return
        spin = state["spin"]
        if spin:
            turn = (cursor.get("turn", -1) + 1) % spin if version is not None else 0
            page = [] if version is not None else self.dropbox_entries(folder)[: state["pageSize"]]
            cursor = base64.b64encode(json.dumps({"path": folder_path, "offset": 0, "version": "spin",
                                                  "turn": turn}).encode()).decode()
            self.json_reply(200, {"entries": page, "cursor": cursor, "has_more": True})
            return
        entries = self.dropbox_entries(folder)
        now = hashlib.sha1(json.dumps(entries, sort_keys=True).encode()).hexdigest()
        if version is not None and offset >= len(entries):
            # The end of a listing: changes since, or none.
            changed = [] if version == now else entries[:1]
            cursor = base64.b64encode(json.dumps({"path": folder_path, "offset": len(entries),
                                                  "version": now}).encode()).decode()
            self.json_reply(200, {"entries": changed, "cursor": cursor, "has_more": False})
            return
        page = entries[offset: offset + state["pageSize"]]
        end = offset + len(page)
        cursor = base64.b64encode(json.dumps({"path": folder_path, "offset": end, "version": now}).encode()).decode()
        self.json_reply(200, {"entries": page, "cursor": cursor, "has_more": end < len(entries)})

    def dropbox_download(self, path, query, body):
        if not self.bearer_ok():
            self.expired()
            return
        try:
            args = json.loads(self.headers.get("Dropbox-API-Arg", "{}"))
        except ValueError:
            self.json_reply(400, {"error_summary": "bad arg"})
            return
        full = self.local("dropbox", args.get("path", ""))
        if full is None or not os.path.isfile(full):
            self.json_reply(409, {"error_summary": "path/not_found/.."})
            return
        self.serve_file(full, {"Dropbox-API-Result": json.dumps({"name": os.path.basename(full),
                                                                  "size": os.path.getsize(full)})})

    # ---- Box: ids are the paths under box/, "0" is the root

    def box_path(self, item_id):
        if item_id == "0":
            return self.local("box", "")
        try:
            relative = base64.urlsafe_b64decode(item_id.encode() + b"==").decode()
        except ValueError:
            return None
        return self.local("box", relative)

    def box_id(self, full):
        relative = os.path.relpath(full, self.local("box", ""))
        return base64.urlsafe_b64encode(relative.encode()).rstrip(b"=").decode()

    def box_items(self, path, query, body):
        if not self.bearer_ok():
            self.reply(401, b"", {"WWW-Authenticate": 'Bearer realm="Service", error="invalid_token"'})
            return
        parts = path.split("/")
        if len(parts) != 5 or parts[4] != "items":
            self.reply(404, b"")
            return
        folder = self.box_path(parts[3])
        if folder is None or not os.path.isdir(folder):
            self.json_reply(404, {"type": "error", "status": 404, "code": "not_found"})
            return
        names = sorted(os.listdir(folder))
        entries = []
        for name in names:
            full = os.path.join(folder, name)
            if os.path.isdir(full):
                entries.append({"type": "folder", "id": self.box_id(full), "name": name, "size": 0,
                                "item_collection": {"total_count": len(os.listdir(full)), "entries": []}})
            else:
                entries.append({"type": "file", "id": self.box_id(full), "name": name, "size": os.path.getsize(full)})
        offset = int(query.get("offset", "0"))
        limit = min(int(query.get("limit", "100")), state["pageSize"])
        self.json_reply(200, {"total_count": len(entries), "entries": entries[offset: offset + limit],
                              "offset": offset, "limit": limit})

    def box_content(self, path, query, body):
        if not self.bearer_ok():
            self.reply(401, b"", {"WWW-Authenticate": 'Bearer realm="Service", error="invalid_token"'})
            return
        parts = path.split("/")
        full = self.box_path(parts[3]) if len(parts) == 5 and parts[4] == "content" else None
        if full is None or not os.path.isfile(full):
            self.json_reply(404, {"type": "error", "status": 404})
            return
        host = self.headers.get("Host", "127.0.0.1")
        self.reply(302, b"", {"Location": "https://%s/dl/signature-%s/%s" % (host, new_token("sig"), parts[3])})

    def box_download(self, path, query, body):
        parts = path.split("/")
        full = self.box_path(parts[3]) if len(parts) == 4 else None
        if full is None or not os.path.isfile(full):
            self.reply(404, b"gone")
            return
        self.serve_file(full)

    # ---- Google Docs

    def docs_list(self):
        if state["docsCount"] is not None:
            return [("Document %05d.txt" % i, None) for i in range(state["docsCount"])]
        folder = self.local("docs", "")
        return [(name, os.path.join(folder, name)) for name in sorted(os.listdir(folder))
                if os.path.isfile(os.path.join(folder, name))]

    def docs_feed(self, path, query, body):
        if not self.basic_ok(DOCS_USER, DOCS_PASSWORD):
            self.reply(401, b"Error=BadAuthentication", {"WWW-Authenticate": 'Basic realm="docs"'})
            return
        docs = self.docs_list()
        start = int(query.get("start-index", "1"))
        count = int(query.get("max-results", "100"))
        page = docs[start - 1: start - 1 + count]
        host = self.headers.get("Host", "127.0.0.1")
        out = ['<?xml version="1.0" encoding="UTF-8"?>',
               '<feed xmlns="http://www.w3.org/2005/Atom" xmlns:openSearch="http://a9.com/-/spec/opensearch/1.1/">',
               "<title>Available Documents</title>"]
        loop = state["nextLoop"]
        if loop:
            # The first page's own address has no start-index.
            following = dict(query)
            following.pop("start-index", None)
            target = ((start - 1) // count + 1) % loop
            if target:
                following["start-index"] = str(target * count + 1)
            out.append('<link rel="next" type="application/atom+xml" href="%s"/>' % html.escape(
                "https://%s/feeds/default/private/full?%s" % (host, urllib.parse.urlencode(following))))
        elif start - 1 + count < len(docs):
            following = dict(query, **{"start-index": str(start + count)})
            out.append('<link rel="next" type="application/atom+xml" href="%s"/>' % html.escape(
                "https://%s/feeds/default/private/full?%s" % (host, urllib.parse.urlencode(following))))
        for index, (title, _) in enumerate(page, start):
            out.append("<entry><id>doc:%d</id><title type=\"text\">%s</title>"
                       "<content type=\"application/octet-stream\" src=\"https://%s/docs/%d\"/></entry>"
                       % (index, html.escape(title), host, index))
        out.append("</feed>")
        self.reply(200, "\n".join(out), {"Content-Type": "application/atom+xml; charset=UTF-8"})

    def docs_content(self, path, query, body):
        if not self.basic_ok(DOCS_USER, DOCS_PASSWORD):
            self.reply(401, b"", {"WWW-Authenticate": 'Basic realm="docs"'})
            return
        try:
            index = int(path.split("/")[2])
            _, full = self.docs_list()[index - 1]
        except (ValueError, IndexError):
            self.reply(404, b"")
            return
        if full is None:
            self.reply(404, b"")
            return
        self.serve_file(full)

    # ---- 4shared

    def soap(self, path, query, body):
        import xml.etree.ElementTree as ET
        try:
            root = ET.fromstring(body)
            operation = root[0][0]
        except (ET.ParseError, IndexError):
            self.reply(500, b"")
            return
        name = operation.tag.split("}")[-1]
        args = [child.text or "" for child in operation]
        if name == "login":
            ok = len(args) >= 2 and args[0] == FS_USER and args[1] == FS_TAG + FS_PASSWORD
            inner = "" if ok else "Wrong login or password"
        else:
            if len(args) < 2 or args[0] != FS_USER or args[1] != FS_PASSWORD:
                inner = "Wrong login or password"
            elif name == "getRoot":
                inner = "<directory>true</directory><id>0</id><parentId>0</parentId><name>root</name>"
            elif name == "getItems":
                inner = self.fs_items(args[2] if len(args) > 2 else "0")
            elif name == "getDirectLink":
                host = self.headers.get("Host", "127.0.0.1")
                inner = html.escape("https://%s/4s/%s" % (host, urllib.parse.quote(args[2] if len(args) > 2 else "")))
            else:
                inner = ""
        envelope = ('<?xml version="1.0" ?><S:Envelope xmlns:S="http://schemas.xmlsoap.org/soap/envelope/">'
                    '<S:Body><ns2:%sResponse xmlns:ns2="http://api.soap.ws.example/"><return>%s</return>'
                    "</ns2:%sResponse></S:Body></S:Envelope>" % (name, inner, name))
        self.reply(200, envelope, {"Content-Type": "text/xml; charset=utf-8"})

    def fs_number(self, full):
        relative = os.path.relpath(full, self.local("box", ""))
        with state_lock:
            numbers = state.setdefault("fsNumbers", {"." : 0})
            if relative not in numbers:
                numbers[relative] = len(numbers)
            return numbers[relative]

    def fs_folder(self, number):
        with state_lock:
            numbers = state.setdefault("fsNumbers", {".": 0})
            for relative, value in numbers.items():
                if str(value) == number:
                    return self.local("box", "" if relative == "." else relative)
        return None

    def fs_items(self, folder_id):
        folder = self.fs_folder(folder_id)
        if folder is None or not os.path.isdir(folder):
            return ""
        items = []
        for name in sorted(os.listdir(folder)):
            full = os.path.join(folder, name)
            item_id = self.box_id(full)
            directory = "true" if os.path.isdir(full) else "false"
            size = 0 if os.path.isdir(full) else os.path.getsize(full)
            items.append("<item><directory>%s</directory><id>%d</id><parentId>%s</parentId><name>%s</name>"
                         "<size>%d</size><downloadLink>%s</downloadLink></item>"
                         % (directory, self.fs_number(full), folder_id, html.escape(name), size, item_id))
        return "".join(items)

    def fs_content(self, path, query, body):
        full = self.box_path(urllib.parse.unquote(path.split("/")[2]))
        if full is None or not os.path.isfile(full):
            self.reply(404, b"")
            return
        self.serve_file(full)

    # ---- Repository search

    def search_feed(self, path, query, body):
        if state["searchAuth"] and not self.basic_ok(REPO_USER, REPO_PASSWORD):
            self.reply(401, b"denied", {"WWW-Authenticate": 'Basic realm="repository"'})
            return
        with open(os.path.join(self.data, "search.atom"), "rb") as f:
            feed = f.read()
        self.reply(200, feed, {"Content-Type": "application/atom+xml"})


    def plain_file(self, path, query, body):
        full = self.local("files", urllib.parse.unquote(path[len("/files/"):]))
        if full is None or not os.path.isfile(full):
            self.reply(404, b"")
            return
        self.serve_file(full)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()
    Handler.log_path = args.log
    Handler.data = args.data
    for folder in ("dropbox", "box", "docs"):
        os.makedirs(os.path.join(args.data, folder), exist_ok=True)
    http_test_server.serve(Handler, args)

if __name__ == "__main__":
    main()
