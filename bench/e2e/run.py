#!/usr/bin/env python3
"""End-to-end load run: platform-sim floods the real assistant (Release, embedded mode on
room 123, gift thanks on) at each offered rate; the assistant's view probe
(QRBA_VIEW_PROBE, qrtvassit/windows/view_probe.h) records when each line reached the
painted chat view and how long posted no-ops waited on the window thread. Prints one
table row per rate. Needs a display (scripts/bench runs it under Xvfb).

  run.py BUILD_DIR [--rates 1000,5000,20000] [--seconds 60] [--keep]
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    k = min(len(values) - 1, max(0, int(round(p / 100.0 * (len(values) - 1)))))
    return values[k]


def proc_cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime, stime


def proc_status(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM", "RssAnon", "Threads"):
                out[key] = int(value.split()[0])
    try:
        out["fds"] = len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        out["fds"] = -1
    return out


class LogCounter:
    """Counts chat lines in the assistant's chat log as it grows."""

    def __init__(self, folder):
        self.folder = folder
        self.path = None
        self.offset = 0
        self.lines = 0
        self.partial = b""

    def poll(self):
        if self.path is None:
            if not os.path.isdir(self.folder):
                return self.lines
            names = sorted(os.listdir(self.folder))
            if not names:
                return self.lines
            self.path = os.path.join(self.folder, names[-1])
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            chunk = f.read()
        self.offset += len(chunk)
        data = self.partial + chunk
        cut = data.rfind(b"\n") + 1
        self.lines += sum(1 for line in data[:cut].split(b"\n") if b"<font1" in line)
        self.partial = data[cut:]
        return self.lines


def journal_events(path):
    events = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                try:
                    events.append(json.loads(line))
                except ValueError:
                    pass
    except OSError:
        pass
    return events


def event_name(e):
    return e.get("event") or e.get("kind") or e.get("type") or ""


def run_floor(build, bodies):
    exe = os.path.join(build, "bench/e2e/e2e_floor")
    out = subprocess.run([exe, str(bodies)], capture_output=True, text=True, check=True).stdout
    m = re.search(r"bodies_per_s (\S+) cpu_us_per_body (\S+)", out)
    return float(m.group(1)), float(m.group(2))


class Run:
    """platform-sim flooding a copy of the assistant, both under a temporary HOME."""

    def __init__(self, build, rate, seconds, assistant=None):
        self.run = tempfile.mkdtemp(prefix=f"e2e-{rate}-")
        home = os.path.join(self.run, "home")
        data = os.path.join(home, ".local/share")
        app = os.path.join(self.run, "app")
        for d in (data, os.path.join(home, ".config"), os.path.join(self.run, "runtime"), app,
                  os.path.join(data, "QuorinTool/profiles")):
            os.makedirs(d, exist_ok=True)
        os.chmod(os.path.join(self.run, "runtime"), 0o700)
        # Embedded mode with gift thanks on, as a streamer in a raided room has it.
        with open(os.path.join(data, "QuorinTool/profiles/Untitled.ini"), "w", encoding="utf-8") as f:
            f.write("[QrbaCfg]\r\nIsThink=1\r\n")
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=data, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_RUNTIME_DIR=os.path.join(self.run, "runtime"), TMPDIR=self.run)
        exe = os.path.join(app, "QuorinBarrageTool")
        shutil.copy(assistant or os.path.join(build, "qrtvassit/QuorinBarrageTool"), exe)
        self.journal = os.path.join(self.run, "journal.jsonl")
        self.probe = os.path.join(self.run, "probe.txt")
        sim_log = os.path.join(self.run, "platform-sim.out")
        self.sim = subprocess.Popen([os.path.join(build, "tools/platform-sim/platform-sim"), "--http-port", "0",
                                     "--ws-port", "0", "--journal", self.journal, "--flood", str(rate),
                                     "--flood-seconds", str(seconds)],
                                    stdout=open(sim_log, "w"), stderr=subprocess.STDOUT, env=env)
        http = None
        for _ in range(100):
            with open(sim_log) as f:
                m = re.search(r"^http (\S+)", f.read(), re.M)
            if m:
                http = m.group(1)
                break
            time.sleep(0.1)
        if not http:
            self.sim.kill()
            raise RuntimeError("platform-sim did not start")
        env.update(QRBA_API_HOST=http, QRBA_WEB_HOST=http, QRBA_VIEW_PROBE=self.probe)
        self.assistant = subprocess.Popen([exe, "123"], stdout=open(os.path.join(self.run, "assistant.out"), "w"),
                                          stderr=subprocess.STDOUT, env=env)
        self.counter = LogCounter(os.path.join(app, "BarrageLog"))

    def stop(self):
        self.assistant.send_signal(signal.SIGTERM)
        try:
            self.assistant.wait(10)
        except subprocess.TimeoutExpired:
            self.assistant.kill()
            self.assistant.wait()
        self.sim.send_signal(signal.SIGTERM)
        self.sim.wait(10)


def run_rate(build, rate, seconds, keep, assistant=None):
    r = Run(build, rate, seconds, assistant)
    run, journal, probe, assistant, counter = r.run, r.journal, r.probe, r.assistant, r.counter
    expected = int(rate * seconds)
    samples = []  # (time, log lines, rss kB)
    cpu_start = None
    t_start = None
    t_done = None
    deadline = time.time() + seconds * 4 + 60
    last_growth = time.time()
    last_count = 0
    flood_end = None
    while time.time() < deadline and assistant.poll() is None:
        time.sleep(0.1)
        now = time.time()
        count = counter.poll()
        status = proc_status(assistant.pid)
        samples.append((now, count, status.get("VmRSS", 0)))
        if t_start is None and any(event_name(e) == "auth" for e in journal_events(journal)):
            t_start = now + 0.2  # the flood starts 200 ms after the join
            cpu_start = proc_cpu_seconds(assistant.pid)
        if count != last_count:
            last_count, last_growth = count, now
        if flood_end is None:
            ends = [e for e in journal_events(journal) if event_name(e) == "repeat_end"]
            flood_end = ends[0] if ends else None
        if count >= expected + 1 and flood_end is not None:  # + the joined notice
            t_done = now
            break
        if flood_end is not None and now - last_growth > 15:
            break  # no progress: report what arrived
    cpu_end = proc_cpu_seconds(assistant.pid) if assistant.poll() is None else None
    status = proc_status(assistant.pid) if assistant.poll() is None else {}
    time.sleep(1.5)  # the probe writes once a second
    stopped_ms = time.time() * 1000
    r.stop()

    latencies, shown_times, waits = [], [], []
    with open(probe) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "V" and len(parts) == 3:
                latencies.append((int(parts[2]) - int(parts[1])) / 1000.0)
                shown_times.append(int(parts[2]))
            elif parts[0] == "L" and len(parts) == 2:
                shown_times.append(int(parts[1]))
            elif parts[0] == "U" and len(parts) == 2:
                waits.append(int(parts[1]) / 1000.0)
    events = journal_events(journal)
    closes = sum(1 for e in events if event_name(e) == "ws_close" and e.get("t_ms", 0) < stopped_ms)
    opens = sum(1 for e in events if event_name(e) == "ws_open")
    rss_after_500 = next((rss for _, c, rss in samples if c >= 500), 0)
    span = (max(shown_times) - min(shown_times)) / 1e6 if len(shown_times) > 1 else float("nan")
    handled = counter.lines - 1
    wall = (t_done or time.time()) - (t_start or time.time())
    result = {
        "rate": rate, "seconds": seconds, "expected": expected, "logged": handled,
        "shown": len(shown_times), "shown_per_s": len(shown_times) / span if span == span and span > 0 else 0,
        "p50_ms": percentile(latencies, 50), "p99_ms": percentile(latencies, 99),
        "max_ms": max(latencies) if latencies else float("nan"),
        "cpu_s_per_1000": ((cpu_end - cpu_start) / max(handled, 1) * 1000) if cpu_end and cpu_start is not None else float("nan"),
        "cores": ((cpu_end - cpu_start) / wall) if cpu_end and cpu_start is not None and wall > 0 else float("nan"),
        "rss_500_mb": rss_after_500 / 1024, "rss_peak_mb": status.get("VmHWM", 0) / 1024,
        "rss_final_mb": status.get("VmRSS", 0) / 1024,
        "ui_wait_p99_ms": percentile(waits, 99),
        "handled_per_s": handled / wall if wall > 0 else 0, "drain_s": wall - seconds,
        "connections": opens, "drops": closes - 0, "flood_most_behind": (flood_end or {}).get("most_behind", -1),
        "run": run,
    }
    if not keep:
        shutil.rmtree(run, ignore_errors=True)
    return result


def soak(build, minutes, assistant=None):
    r = Run(build, 1000, minutes * 60 + 30, assistant)
    print(f"soak: 1,000 bodies/s with gifts and thanks on, {minutes} min; run folder {r.run}")
    # anon: the allocator's arenas and other private memory; the rest of RSS is mapped files
    # (libraries, fonts) and shared blocks, which a growing structure does not touch.
    print(f"{'minute':>6} {'RSS MB':>8} {'anon MB':>8} {'threads':>8} {'fds':>6} {'lines logged':>13} {'CPU cores':>10} {'drops':>6}")
    sys.stdout.flush()
    start = time.time()
    rows = []
    last_cpu, last_t = proc_cpu_seconds(r.assistant.pid), start
    for minute in range(1, minutes + 1):
        while time.time() < start + minute * 60:
            time.sleep(1)
            r.counter.poll()
            if r.assistant.poll() is not None:
                print("soak: the assistant ended early")
                return 1
        status = proc_status(r.assistant.pid)
        cpu, now = proc_cpu_seconds(r.assistant.pid), time.time()
        drops = sum(1 for e in journal_events(r.journal) if event_name(e) == "ws_close")
        rows.append(status)
        print(f"{minute:>6} {status['VmRSS'] / 1024:>8.1f} {status.get('RssAnon', 0) / 1024:>8.1f} {status['Threads']:>8} {status['fds']:>6} "
              f"{r.counter.poll():>13} {(cpu - last_cpu) / (now - last_t):>10.2f} {drops:>6}")
        sys.stdout.flush()
        last_cpu, last_t = cpu, now
    r.stop()
    # Flat: the last minute against the end of warm-up (history, pane and queues full). At
    # 1,000 bodies/s the gift line queue (about 100 lines/s) reaches its 4 MiB cap in the
    # sixth minute, so minute 5 sits about 1 % below the plateau.
    ref = rows[min(len(rows) - 1, 4 if len(rows) >= 10 else 1)]
    last = rows[-1]
    growth = (last["VmRSS"] - ref["VmRSS"]) / ref["VmRSS"] * 100
    flat = abs(growth) <= 5 and last["Threads"] == ref["Threads"] and last["fds"] <= ref["fds"] + 2
    print(f"soak: RSS {ref['VmRSS'] / 1024:.1f} -> {last['VmRSS'] / 1024:.1f} MB ({growth:+.1f} %), "
          f"threads {ref['Threads']} -> {last['Threads']}, fds {ref['fds']} -> {last['fds']}: "
          f"{'flat' if flat else 'NOT flat'}")
    shutil.rmtree(r.run, ignore_errors=True)
    return 0 if flat else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rates", default="1000,5000,20000")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--assistant", help="another QuorinBarrageTool to measure (say, an older build)")
    parser.add_argument("--soak", type=int, metavar="MINUTES",
                        help="instead: 1,000 bodies/s for MINUTES, printing RSS, threads and descriptors each minute")
    args = parser.parse_args()
    if args.soak:
        return soak(args.build, args.soak, args.assistant)
    rates = [int(r) for r in args.rates.split(",") if r]
    floor_rate, floor_cpu_us = run_floor(args.build, 200000)
    print(f"floor (codec + dispatcher, no view): {floor_rate:,.0f} bodies/s, {floor_cpu_us:.1f} us CPU per body")
    head = ("offered/s", "logged", "shown/s", "p50 ms", "p99 ms", "max ms", "CPU s/1k", "cores",
            "RSS500 MB", "peak MB", "final MB", "UI p99 ms", "drain s", "drops", "behind", "e2e/floor")
    print(" ".join(f"{h:>10}" for h in head))
    sys.stdout.flush()
    for rate in rates:
        r = run_rate(args.build, rate, args.seconds, args.keep, args.assistant)
        ratio = r["handled_per_s"] / min(rate, floor_rate)
        row = (f"{rate}", f"{r['logged']}/{r['expected']}", f"{r['shown_per_s']:.0f}", f"{r['p50_ms']:.1f}",
               f"{r['p99_ms']:.1f}", f"{r['max_ms']:.0f}", f"{r['cpu_s_per_1000']:.3f}", f"{r['cores']:.2f}",
               f"{r['rss_500_mb']:.0f}", f"{r['rss_peak_mb']:.0f}", f"{r['rss_final_mb']:.0f}",
               f"{r['ui_wait_p99_ms']:.1f}", f"{r['drain_s']:.1f}", f"{r['drops']}",
               f"{r['flood_most_behind']}", f"{ratio:.2f}")
        print(" ".join(f"{c:>10}" for c in row))
        if args.keep:
            print(f"           kept: {r['run']}")
        sys.stdout.flush()


if __name__ == "__main__":
    sys.exit(main())
