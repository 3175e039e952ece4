#!/usr/bin/env python3
"""Mutation sampler: draws one-line mutants of the production sources for a
seed and runs each against the plain suite in a scratch worktree.

  tools/mutation-sample.py list    --seed 1 -n 40
  tools/mutation-sample.py run     --seed 1 -n 40 [--workers 2] [--minutes 60]
  tools/mutation-sample.py run     --seed 1 --rerun survived   # after mends
  tools/mutation-sample.py summary [--seed 1]

Each worker owns a worktree of the committed HEAD under --scratch, with its
own build tree configured once; a mutant is written there, built
incrementally, tested, and the file put back. Results go to a JSON-lines file
keyed by seed and index, so a stopped run resumes where it left off.
"""

import argparse
import hashlib
import json
import os
import queue
import random
import re
import signal
import subprocess
import sys
import threading
import time

FOLDERS = ["core", "link", "widgets", "presets", "firmware", "settings", "mainwindow"]
EXCLUDED = ("widgets/spare/",)
OPS = ["delete", "negate-if", "relational", "int+1", "bool"]

# A statement with one of these is left alone: asserts and logging change
# nothing a test should see.
SKIP_STATEMENT = re.compile(
    r"\b(?:Q_ASSERT\w*|Q_CHECK_PTR|assert|static_assert|qDebug|qInfo|qWarning|qCritical|qFatal"
    r"|qC(?:Debug|Info|Warning|Critical)|Q_UNUSED|Q_OBJECT|Q_GADGET|Q_PROPERTY|Q_ENUMS?|Q_FLAGS?"
    r"|Q_DECLARE_\w+|Q_INVOKABLE)\b|\bfprintf\s*\(\s*stderr|\bfputs\s*\([^;]*\bstderr|\bstd::c(?:err|log)\b")

STATEMENT_KEYWORDS = re.compile(
    r"^(?:return|break|continue|goto|case|default|delete|throw|using|typedef|friend|if|else|for"
    r"|while|do|switch|try|catch|public|private|protected|signals|slots|template|class|struct|enum"
    r"|namespace)\b")
DECLARATION = re.compile(
    r"^(?:(?:static|const|constexpr|auto|unsigned|signed|volatile|inline|thread_local|mutable)\s+)*"
    r"[A-Za-z_][\w:]*(?:\s*<[^;=]*>)?[\s*&]+[*&]*[A-Za-z_]\w*\s*(?:=|\(|\{|;|\[)")
CONDITION_DECLARATION = re.compile(r"^\s*(?:const\s+)?[A-Za-z_][\w:<>]*[\s*&]+[*&]*[A-Za-z_]\w*\s*=[^=]")
INT_LITERAL = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F]+|[0-9]+)([uUlL]*)(?![\w.'])")
BOOL_LITERAL = re.compile(r"\b(true|false)\b")
RELATIONAL = re.compile(r"==|!=|<=|>=| < | > ")
RELATIONAL_SWAP = {"==": "!=", "!=": "==", "<=": "<", ">=": ">", " < ": " <= ", " > ": " >= "}
IF_OPEN = re.compile(r"\bif\s*\(")


def git(repo, *args, check=True):
    r = subprocess.run(["git", "-C", repo, *args], capture_output=True, text=True)
    if check and r.returncode != 0:
        raise RuntimeError(f"git -C {repo} {' '.join(args)}: {r.stderr.strip()}")
    return r.stdout


def tree_holding(repo, path):
    """The worktree of repo (any of them) that path is, or lies below; None."""
    trees = [l.split(" ", 1)[1] for l in git(repo, "worktree", "list", "--porcelain").splitlines()
             if l.startswith("worktree ")]
    real = os.path.realpath(path)
    for tree in trees:
        top = os.path.realpath(tree)
        if real == top or real.startswith(top.rstrip(os.sep) + os.sep):
            return tree
    return None


# --- reading the sources ---------------------------------------------------

def mask(text):
    """Same length as text; comments become blanks, literals' insides '_'."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            end = n if end < 0 else end
            for k in range(i + m.end(), end):
                if out[k] != "\n":
                    out[k] = "_"
            i = end + len(m.group(1)) + 2
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1          # a digit separator
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                out[k] = "_"
            i = j + 1
        else:
            i += 1
    return "".join(out)


def matching_paren(code, open_at):
    depth = 0
    for j in range(open_at, len(code)):
        if code[j] == "(":
            depth += 1
        elif code[j] == ")":
            depth -= 1
            if depth == 0:
                return j
    return -1


def candidates(text):
    """{op: [(line_no, start, end, replacement)]} for one source file."""
    code = mask(text)
    lines = code.split("\n")
    raw_lines = text.split("\n")
    # Which statement each line touches: statements end at ; { }
    stmt_of_char = []
    sid = 0
    for ch in code:
        stmt_of_char.append(sid)
        if ch in ";{}":
            sid += 1
    stmt_text = {}
    for pos, ch in enumerate(code):
        stmt_text.setdefault(stmt_of_char[pos], []).append(ch)
    skipped_stmts = {s for s, chars in stmt_text.items() if SKIP_STATEMENT.search("".join(chars))}

    out = {op: [] for op in OPS}
    offset = 0
    preprocessor = False
    for no, line in enumerate(lines, 1):
        start_offset = offset
        offset += len(line) + 1
        stripped = line.strip()
        if preprocessor or stripped.startswith("#"):
            preprocessor = line.rstrip().endswith("\\")
            continue
        if not stripped:
            continue
        touched = {stmt_of_char[p] for p in range(start_offset, start_offset + len(line)) if not code[p].isspace()}
        if touched & skipped_stmts:
            continue

        for m in BOOL_LITERAL.finditer(line):
            out["bool"].append((no, m.start(), m.end(), "false" if m.group(1) == "true" else "true"))

        for m in INT_LITERAL.finditer(line):
            digits, suffix = m.group(1), m.group(2)
            if digits.lower().startswith("0x"):
                value = int(digits, 16) + 1
                body = format(value, "X" if any(ch in "ABCDEF" for ch in digits[2:]) else "x")
                repl = digits[:2] + body.rjust(len(digits) - 2, "0") + suffix
            elif len(digits) > 1 and digits.startswith("0"):
                continue        # octal
            else:
                repl = str(int(digits) + 1) + suffix
            out["int+1"].append((no, m.start(), m.end(), repl))

        for m in RELATIONAL.finditer(line):
            op = m.group(0)
            before, after = line[:m.start()], line[m.end():]
            if re.search(r"\boperator\s*$", before):
                continue
            if op.strip() in ("<", ">") and (before.endswith(("<", ">", "-")) or after.startswith(("<", ">", "="))):
                continue
            if op in ("<=", ">=") and (before.endswith(("<", ">")) or after.startswith(">")):
                continue
            if op in ("==", "!=") and (before.endswith(("=", "!", "<", ">")) or after.startswith("=")):
                continue
            out["relational"].append((no, m.start(), m.end(), RELATIONAL_SWAP[op]))

        for m in IF_OPEN.finditer(line):
            if re.match(r"\s*constexpr", line[m.end():]):
                continue
            open_at = m.end() - 1
            close = matching_paren(line, open_at)
            if close < 0:
                continue
            cond_start = open_at + 1
            cond = line[cond_start:close]
            if ";" in cond:
                cond_start += cond.rindex(";") + 1
                cond = line[cond_start:close]
            if not cond.strip() or CONDITION_DECLARATION.match(cond):
                continue
            original = raw_lines[no - 1][cond_start:close]
            out["negate-if"].append((no, cond_start, close, "!(" + original.strip() + ")"))

        # Deleting a statement: one that starts and ends on this line, after
        # another statement or a block's start, that calls or assigns.
        if stripped.endswith(";") and line.count("(") == line.count(")"):
            first = len(line) - len(line.lstrip())
            prev = code[:start_offset + first].rstrip()
            body = stripped
            if body.startswith(("emit ", "Q_EMIT ")):
                body = body.split(" ", 1)[1]
            is_call = "(" in body or "++" in body or "--" in body
            is_assign = re.search(r"[^=!<>+\-*/%&|^]=[^=]|[+\-*/%&|^]=|<<=|>>=", body) is not None
            if ((not prev or prev[-1] in ";{}:") and not STATEMENT_KEYWORDS.match(body)
                    and not DECLARATION.match(body) and not body.startswith("}")
                    and len(touched) == 1 and (is_call or is_assign)):
                out["delete"].append((no, first, len(line), ""))
    return out


def sources(repo, commit):
    names = git(repo, "ls-tree", "-r", "--name-only", commit, "--", *FOLDERS).split()
    names = [p for p in names if p.endswith(".cpp") and not p.startswith(EXCLUDED)]
    texts = {}
    for name in names:
        texts[name] = git(repo, "show", f"{commit}:{name}")
    return texts


def draw(texts, seed, count):
    """The first count mutants of seed; the same seed gives the same list."""
    rng = random.Random(seed)
    files = {}
    for name, text in sorted(texts.items()):
        folder = name.split("/", 1)[0]
        weight = sum(1 for line in text.split("\n") if line.strip())
        files.setdefault(folder, []).append((name, weight, candidates(text), text.split("\n")))
    lines = {f: sum(w for _, w, _, _ in files[f]) for f in files}
    total = sum(lines.values())
    share = {f: lines[f] / total for f in files}
    taken = {f: 0 for f in files}
    op_start = {f: rng.randrange(len(OPS)) for f in sorted(files)}
    seen = set()
    mutants = []
    for index in range(count):
        # Each folder gets its share of lines, as near as a prefix allows.
        folder = max(sorted(files), key=lambda f: share[f] * (index + 1) - taken[f])
        k = taken[folder]
        taken[folder] += 1
        for attempt in range(len(OPS)):
            op = OPS[(op_start[folder] + k + attempt) % len(OPS)]
            pool = [(n, w, c[op], l) for n, w, c, l in files[folder] if c[op]]
            if not pool:
                continue
            for _ in range(50):
                name, _, cands, file_lines = rng.choices(pool, weights=[p[1] for p in pool])[0]
                no, start, end, repl = rng.choice(cands)
                if (name, no, start, op) not in seen:
                    break
            seen.add((name, no, start, op))
            before = file_lines[no - 1]
            after = before[:start] + repl + before[end:]
            mutants.append({"key": f"{seed}:{index}", "seed": seed, "index": index, "folder": folder,
                            "file": name, "line": no, "op": op, "before": before, "after": after})
            break
    return mutants


def mutant_id(m):
    return hashlib.sha1(f"{m['file']}\0{m['line']}\0{m['before']}\0{m['after']}".encode()).hexdigest()[:12]


# --- results ---------------------------------------------------------------

def load_results(path):
    latest = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                line = line.strip()
                if line:
                    r = json.loads(line)
                    latest[r["key"]] = r
    return latest


def summary(results, out=sys.stdout, seed=None):
    if not results:
        print("no results" if seed is None else f"seed {seed}: no results", file=out)
        return

    def table(title, field, order):
        rows = {}
        for r in results:
            rows.setdefault(r[field], {"killed": 0, "survived": 0, "stillborn": 0, "skipped": 0})[r["status"]] += 1
        print(f"\n{title:<12} {'killed':>7} {'survived':>9} {'stillborn':>10} {'score':>7}", file=out)
        totals = {"killed": 0, "survived": 0, "stillborn": 0}
        for name in sorted(rows, key=lambda x: (order.index(x) if x in order else 99, x)):
            c = rows[name]
            for s in totals:
                totals[s] += c[s]
            live = c["killed"] + c["survived"]
            score = f"{100 * c['killed'] / live:.0f}%" if live else "-"
            print(f"{name:<12} {c['killed']:>7} {c['survived']:>9} {c['stillborn']:>10} {score:>7}", file=out)
        live = totals["killed"] + totals["survived"]
        score = f"{100 * totals['killed'] / live:.0f}%" if live else "-"
        print(f"{'all':<12} {totals['killed']:>7} {totals['survived']:>9} {totals['stillborn']:>10} {score:>7}", file=out)

    seeds = sorted({r["seed"] for r in results})
    print(f"seeds {', '.join(map(str, seeds))}: {len(results)} mutants", file=out)
    table("folder", "folder", FOLDERS)
    table("operator", "op", OPS)
    build = sum(r.get("build_s", 0) for r in results)
    test = sum(r.get("test_s", 0) for r in results)
    print(f"\nbuild {build / 60:.1f} min, tests {test / 60:.1f} min in all", file=out)
    survivors = [r for r in results if r["status"] == "survived"]
    if survivors:
        print("\nsurvivors:", file=out)
        for r in sorted(survivors, key=lambda r: (r["seed"], r["index"])):
            print(f"  {r['key']:<7} {r['op']:<10} {r['file']}:{r['line']}", file=out)
            print(f"      - {r['before'].strip()}", file=out)
            print(f"      + {r['after'].strip()}", file=out)


# --- running ---------------------------------------------------------------

class Stop(Exception):
    pass


STOP = threading.Event()
RUNNING = set()          # process groups of the commands under way


class Worker:
    def __init__(self, args, number, commit, log):
        self.args = args
        self.tree = os.path.join(args.scratch, f"w{number}")
        self.build = os.path.join(self.tree, "build")
        self.commit = commit
        self.log = log
        self.tests = None
        self.targets = None

    def run(self, cmd, timeout=None, **kw):
        if STOP.is_set():
            raise Stop()
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                start_new_session=True, **kw)
        RUNNING.add(proc.pid)
        try:
            out, _ = proc.communicate(timeout=timeout)
            rc = proc.returncode
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            out, _ = proc.communicate()
            rc = None
        finally:
            RUNNING.discard(proc.pid)
        if STOP.is_set():
            raise Stop()    # its outcome says nothing of the mutant
        return rc, out

    def prepare(self):
        repo = self.args.repo
        if os.path.realpath(self.tree) == os.path.realpath(repo):
            raise SystemExit("the scratch worktree may not be the developer's tree")
        if not os.path.exists(os.path.join(self.tree, ".git")):
            git(repo, "worktree", "add", "--detach", self.tree, self.commit)
        else:
            # Also undoes a mutant that a killed run left behind.
            git(self.tree, "reset", "-q", "--hard")
            git(self.tree, "checkout", "-q", "--detach", self.commit)
        if not os.path.exists(os.path.join(self.build, "build.ninja")):
            self.log(f"{self.tree}: configuring")
            rc, out = self.run(["cmake", "-S", self.tree, "-B", self.build, "-G", "Ninja",
                                "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DVX9_WERROR=ON"])
            if rc != 0:
                raise SystemExit(f"configure failed in {self.tree}:\n{out[-3000:]}")
        self.log(f"{self.tree}: building {self.commit[:10]}")
        rc, out = self.run(["cmake", "--build", self.build, "-j", str(self.args.jobs)])
        if rc != 0:
            raise SystemExit(f"the unmutated tree does not build in {self.tree}:\n{out[-3000:]}")
        self.tests = self.list_tests()
        stamp = os.path.join(self.build, "mutants-baseline")
        passed = open(stamp).read().strip() if os.path.exists(stamp) else ""
        # Notes and this script change nothing that the suite sees.
        unchanged = passed and not [
            f for f in git(self.tree, "diff", "--name-only", passed, self.commit, check=False).split()
            if not (f.endswith(".md") or f == "tools/mutation-sample.py")]
        if not unchanged:
            self.log(f"{self.tree}: running the unmutated suite once")
            excluded = ["-LE", "|".join(self.args.exclude_label)] if self.args.exclude_label else []
            rc, out = self.run(["ctest", "--test-dir", self.build, "-j", str(self.args.test_jobs), *excluded])
            if rc != 0:
                # A test that fails at random passes the second time.
                self.log(f"{self.tree}: the unmutated suite failed; its failed tests once more:\n"
                         + "\n".join(l for l in out.splitlines() if l.startswith("FAIL!")))
                rc, out = self.run(["ctest", "--test-dir", self.build, "--rerun-failed", *excluded])
            if rc != 0:
                raise SystemExit(f"the unmutated suite fails in {self.tree}:\n{out[-3000:]}")
            with open(stamp, "w") as f:
                f.write(self.commit)

    def list_tests(self):
        """Each test's name and the build-tree programs it can run."""
        _, out = self.run(["ctest", "--test-dir", self.build, "--show-only=json-v1"])
        programs = []
        for dirpath, _, names in os.walk(self.build):
            if "CMakeFiles" in dirpath or "_autogen" in dirpath:
                continue
            for name in names:
                path = os.path.join(dirpath, name)
                if os.access(path, os.X_OK) and not name.endswith((".sh", ".so")) and os.path.isfile(path):
                    with open(path, "rb") as f:
                        if f.read(4) == b"\x7fELF":
                            programs.append(os.path.realpath(path))
        tests = []
        for t in json.loads(out)["tests"]:
            labels = next((p["value"] for p in t.get("properties", []) if p["name"] == "LABELS"), [])
            if set(labels) & set(self.args.exclude_label):
                continue
            # A script names its program as -DNAME=path.
            args = [c.split("=", 1)[1] if c.startswith("-D") and "=" in c else c for c in t.get("command", [])]
            runs = {os.path.realpath(c) for c in args} & set(programs)
            if not runs:
                runs = None     # it may run anything the tree built
            else:
                # A suite that starts another of the tree's programs has its
                # path compiled in (as UTF-16 in a QStringLiteral).
                for exe in list(runs):
                    with open(exe, "rb") as f:
                        blob = f.read()
                    runs |= {p for p in programs
                             if p not in runs and (p.encode() in blob or p.encode("utf-16-le") in blob)}
            tests.append((t["name"], runs))
        # What no test runs (the benchmarks, the program itself) is not
        # rebuilt for a mutant; a test that names none of the tree's programs
        # (the translation check reads the sources) always runs.
        self.targets = sorted({os.path.relpath(p, os.path.realpath(self.build))
                               for _, runs in tests if runs for p in runs})
        return tests

    def affected(self, since):
        """Tests that can see this mutant: those whose programs were relinked."""
        names = []
        for name, runs in self.tests:
            if runs is None or self.args.all_tests or any(os.path.getmtime(p) >= since for p in runs):
                names.append(name)
        return names

    def mutate(self, m, deadline):
        path = os.path.join(self.tree, m["file"])
        with open(path, newline="") as f:
            original = f.read()
        lines = original.split("\n")
        no = m["line"]
        if no > len(lines) or lines[no - 1] != m["before"]:
            found = [i + 1 for i, l in enumerate(lines) if l == m["before"]]
            if len(found) != 1:
                return {"status": "skipped", "why": "the line is no longer in the file"}
            no = found[0]
        lines[no - 1] = m["after"]
        result = {}
        try:
            with open(path, "w", newline="") as f:
                f.write("\n".join(lines))
            t0 = time.time()
            if self.targets:
                rc, out = self.run(["ninja", "-C", self.build, "-j", str(self.args.jobs), *self.targets])
            else:
                rc, out = self.run(["cmake", "--build", self.build, "-j", str(self.args.jobs)])
            result["build_s"] = round(time.time() - t0, 1)
            if rc != 0:
                errors = [l for l in out.splitlines() if "error:" in l]
                result.update(status="stillborn", why=(errors[0] if errors else out[-300:]).strip()[:300])
                return result
            names = self.affected(t0)
            result["tests"] = len(names)
            t1 = time.time()
            if names:
                pattern = "^(" + "|".join(re.escape(n) for n in names) + ")$"
                limit = max(60, deadline - t1) if deadline else None
                limit = min(limit, self.args.suite_timeout) if limit else self.args.suite_timeout
                rc, out = self.run(["ctest", "--test-dir", self.build, "-j", str(self.args.test_jobs),
                                    "--stop-on-failure", "--output-on-failure", "-R", pattern], timeout=limit)
            else:
                rc, out = 0, ""
            result["test_s"] = round(time.time() - t1, 1)
            logname = os.path.join(self.args.scratch, "logs", f"{m['seed']}-{m['index']}.log")
            os.makedirs(os.path.dirname(logname), exist_ok=True)
            with open(logname, "w") as f:
                f.write(out)
            if rc == 0:
                result["status"] = "survived"
            else:
                failed = re.findall(r"^\s*\d+ - (\S+) \(", out.split("The following tests FAILED:")[-1], re.M)
                fails = [l.strip() for l in out.splitlines() if l.startswith("FAIL!")]
                if rc is None:
                    failed = failed or ["(the suite's time limit)"]
                result.update(status="killed", suite=", ".join(dict.fromkeys(failed)) or "?", fails=fails[:3])
            return result
        finally:
            with open(path, "w", newline="") as f:
                f.write(original)


def run(args):
    repo = args.repo
    commit = git(repo, "rev-parse", "HEAD").strip()
    os.makedirs(args.scratch, exist_ok=True)
    results_path = args.results or os.path.join(args.scratch, "results.jsonl")
    done = load_results(results_path)
    todo = []
    if args.rerun:
        wanted = set(args.rerun.split(","))
        pattern = re.compile(args.match) if args.match else None
        again = [r for r in done.values() if r["status"] in wanted and (not args.seed or r["seed"] in args.seed)
                 and (pattern is None or pattern.search(json.dumps(r)))]
        todo = [{k: r[k] for k in ("key", "seed", "index", "folder", "file", "line", "op", "before", "after")}
                for r in sorted(again, key=lambda r: (r["seed"], r["index"]))]
    if args.count is not None:
        # With --rerun too: the reruns first, then the draws not yet run.
        if not args.seed:
            raise SystemExit("run needs --seed and -n (or --rerun)")
        texts = sources(repo, commit)
        drawn = [draw(texts, seed, args.count) for seed in args.seed]
        # Seeds take turns, so that a time limit leaves each about as far.
        for m in (m for row in zip(*drawn) for m in row):
            old = done.get(m["key"])
            if old is None:
                todo.append(m)
            elif mutant_id(old) != mutant_id(m):
                raise SystemExit(f"{results_path} holds another mutant {m['key']}: the sources changed "
                                 "since; use --rerun, or another --results file")
    elif not args.rerun:
        raise SystemExit("run needs --seed and -n, or --rerun")
    print(f"{len(todo)} mutant{'s' if len(todo) != 1 else ''} to run at {commit[:10]}; results in {results_path}", flush=True)
    deadline = time.time() + args.minutes * 60 if args.minutes else None
    lock = threading.Lock()

    def log(text):
        with lock:
            print(time.strftime("%H:%M:%S"), text, flush=True)

    pending = queue.Queue()
    for m in todo:
        pending.put(m)
    errors = []

    def work(number):
        try:
            worker = Worker(args, number, commit, log)
            worker.prepare()
            while not (deadline and time.time() > deadline):
                try:
                    m = pending.get_nowait()
                except queue.Empty:
                    return
                r = dict(m, **worker.mutate(m, deadline))
                r.update(commit=commit, label=args.label, at=time.strftime("%Y-%m-%dT%H:%M:%S"))
                with lock:
                    with open(results_path, "a") as f:
                        f.write(json.dumps(r) + "\n")
                extra = r.get("suite") or r.get("why", "")
                log(f"{r['key']:<7} {r['status']:<9} {r['op']:<10} {r['file']}:{r['line']} "
                    f"b{r.get('build_s', 0):.0f}s t{r.get('test_s', 0):.0f}s {extra[:80]}")
        except Stop:
            pass
        except BaseException as e:  # noqa: B902 - reported once the others end
            errors.append(e)

    threads = [threading.Thread(target=work, args=(n,), daemon=True) for n in range(1, args.workers + 1)]

    def stop(signum, _frame):
        # The workers put their files back and leave the mutant unrecorded.
        STOP.set()
        for pgid in list(RUNNING):
            try:
                os.killpg(pgid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGTERM, stop)
    for t in threads:
        t.start()
    for t in threads:
        while t.is_alive():
            t.join(0.5)
    if errors:
        print(f"a worker stopped: {errors[0]}", file=sys.stderr)
    left = pending.qsize()
    if left:
        if errors:
            why = "a worker stopped (above)"
        elif STOP.is_set():
            why = "stopped by a signal"
        else:
            why = f"the time limit of {args.minutes:g} minutes"
        print(f"{left} mutant{'s' if left != 1 else ''} left for the next run: {why}", flush=True)
    results = load_results(results_path)
    seeds = set(args.seed or {m["seed"] for m in todo})
    for seed in sorted(seeds):
        print()
        summary([r for r in results.values() if r["seed"] == seed], seed=seed)
    return 1 if errors else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("command", choices=["list", "run", "summary"])
    p.add_argument("--seed", type=lambda v: [int(x) for x in v.split(",")], default=[],
                   help="one seed, or several: 1,2")
    p.add_argument("-n", "--count", type=int, help="mutants to draw for the seed")
    p.add_argument("--repo", default=os.path.dirname(here), help="the tree whose HEAD is sampled")
    p.add_argument("--scratch", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "vx9-mutants"),
                   help="where the workers' worktrees, logs and results go")
    p.add_argument("--results", help="JSON-lines results (default SCRATCH/results.jsonl)")
    p.add_argument("--workers", type=int, default=1)
    p.add_argument("--jobs", type=int, default=2, help="build jobs per worker")
    p.add_argument("--test-jobs", type=int, default=2, help="ctest jobs per worker")
    p.add_argument("--minutes", type=float, help="start no mutant after this long")
    p.add_argument("--suite-timeout", type=float, default=900, help="seconds before a mutant's tests count as hung")
    p.add_argument("--exclude-label", action="append", default=[],
                   help="leave out the tests of this label (install: packaging, which no one-line change reaches)")
    p.add_argument("--all-tests", action="store_true", help="run every test, not only those that link the mutant")
    p.add_argument("--rerun", help="run again the results of these states: survived,killed,stillborn")
    p.add_argument("--match", help="with --rerun: only results whose record matches this pattern")
    p.add_argument("--label", default="", help="stored with each result (e.g. before, after)")
    args = p.parse_args()
    args.repo = os.path.abspath(args.repo)
    args.scratch = os.path.abspath(args.scratch)
    if args.command == "list":
        if not args.seed:
            raise SystemExit("list needs --seed (one seed, or several: 1,2)")
        commit = git(args.repo, "rev-parse", "HEAD").strip()
        texts = sources(args.repo, commit)
        for m in (m for seed in args.seed for m in draw(texts, seed, args.count or 40)):
            print(f"{m['key']:<7} {m['op']:<10} {m['file']}:{m['line']}\n    - {m['before'].strip()}\n"
                  f"    + {m['after'].strip()}")
        return 0
    if args.command == "summary":
        path = args.results or os.path.join(args.scratch, "results.jsonl")
        results = load_results(path)
        if not results:
            print(f"no results in {path}")
            return 0
        for seed in sorted(args.seed or {r["seed"] for r in results.values()}):
            print()
            summary([r for r in results.values() if r["seed"] == seed], seed=seed)
        return 0
    # The workers write worktrees, build trees, logs and results: none of
    # it may land in a tree of the repository.
    for what, path in (("--scratch", args.scratch), ("--results", args.results)):
        tree = path and tree_holding(args.repo, path)
        if tree:
            raise SystemExit(f"{what} {path} lies in the repository's worktree {tree}; give a folder outside it")
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
