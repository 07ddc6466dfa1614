"""A small libpulse client (through ctypes) for the sound tests: a recorder of a sink's monitor that
knows when each recorded sample was heard, by the server's own timing reports, and a player of a
prepared sound that says when the server will play a chosen sample.

A monitor does not receive a sample when the sink plays it: PulseAudio's null sink renders up to its
latency ahead of its clock and hands the monitor each block as it renders it (so a sample arrives at
the recorder up to that latency early), and says by how much in the monitor's timing reports. Both
classes run libpulse's own main loop on a thread of their own; everything of libpulse happens there."""

import ctypes
import ctypes.util
import threading
import time

import numpy as np

_lib = None

PA_SAMPLE_S16LE = 3
PA_CONTEXT_READY, PA_CONTEXT_FAILED, PA_CONTEXT_TERMINATED = 4, 5, 6
PA_STREAM_READY, PA_STREAM_FAILED, PA_STREAM_TERMINATED = 2, 3, 4
PA_STREAM_AUTO_TIMING_UPDATE = 0x0008
PA_STREAM_ADJUST_LATENCY = 0x2000
PA_SEEK_RELATIVE = 0
PA_CONTEXT_NOAUTOSPAWN = 1
# A recording's reports come about every 20 ms; each sample's time is the earliest that this many of
# the nearest allow.
REPORTS_NEAR = 25
# How long a new recording may wait for its first samples.
FIRST_SAMPLES_WAIT = 20


class SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class BufferAttr(ctypes.Structure):
    _fields_ = [(name, ctypes.c_uint32) for name in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]


class TimeVal(ctypes.Structure):
    _fields_ = [("sec", ctypes.c_long), ("usec", ctypes.c_long)]


class TimingInfo(ctypes.Structure):
    _fields_ = [("timestamp", TimeVal), ("synchronized_clocks", ctypes.c_int), ("sink_usec", ctypes.c_uint64),
                ("source_usec", ctypes.c_uint64), ("transport_usec", ctypes.c_uint64), ("playing", ctypes.c_int),
                ("write_index_corrupt", ctypes.c_int), ("write_index", ctypes.c_int64),
                ("read_index_corrupt", ctypes.c_int), ("read_index", ctypes.c_int64),
                ("configured_sink_usec", ctypes.c_uint64), ("configured_source_usec", ctypes.c_uint64),
                ("since_underrun", ctypes.c_int64)]


STATE_CB = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p)
REQUEST_CB = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p)
SUCCESS_CB = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p)


def library():
    """libpulse, or None where it is not installed."""
    global _lib
    if _lib is None:
        name = ctypes.util.find_library("pulse")
        if not name:
            return None
        lib = ctypes.CDLL(name)
        vp, i, sz = ctypes.c_void_p, ctypes.c_int, ctypes.c_size_t
        for fn, res, args in [
                ("pa_mainloop_new", vp, []), ("pa_mainloop_get_api", vp, [vp]),
                ("pa_mainloop_iterate", i, [vp, i, ctypes.POINTER(i)]), ("pa_mainloop_wakeup", None, [vp]),
                ("pa_mainloop_free", None, [vp]),
                ("pa_context_new", vp, [vp, ctypes.c_char_p]), ("pa_context_connect", i, [vp, ctypes.c_char_p, i, vp]),
                ("pa_context_get_state", i, [vp]), ("pa_context_disconnect", None, [vp]),
                ("pa_context_unref", None, [vp]),
                ("pa_stream_new", vp, [vp, ctypes.c_char_p, ctypes.POINTER(SampleSpec), vp]),
                ("pa_stream_connect_record", i, [vp, ctypes.c_char_p, ctypes.POINTER(BufferAttr), i]),
                ("pa_stream_connect_playback", i, [vp, ctypes.c_char_p, ctypes.POINTER(BufferAttr), i, vp, vp]),
                ("pa_stream_get_state", i, [vp]), ("pa_stream_set_read_callback", None, [vp, REQUEST_CB, vp]),
                ("pa_stream_set_write_callback", None, [vp, REQUEST_CB, vp]),
                ("pa_stream_peek", i, [vp, ctypes.POINTER(vp), ctypes.POINTER(sz)]), ("pa_stream_drop", i, [vp]),
                ("pa_stream_write", i, [vp, vp, sz, vp, ctypes.c_int64, i]),
                ("pa_stream_update_timing_info", vp, [vp, SUCCESS_CB, vp]), ("pa_operation_unref", None, [vp]),
                ("pa_stream_get_timing_info", ctypes.POINTER(TimingInfo), [vp]),
                ("pa_stream_get_buffer_attr", ctypes.POINTER(BufferAttr), [vp]),
                ("pa_stream_disconnect", i, [vp]), ("pa_stream_unref", None, [vp]),
                ("pa_timeval_age", ctypes.c_uint64, [ctypes.POINTER(TimeVal)])]:
            f = getattr(lib, fn)
            f.restype, f.argtypes = res, args
        _lib = lib
    return _lib


class ClientError(Exception):
    """The server could not be reached, or refused the stream; the message says which."""


class _Client:
    """A context and one stream on a main loop of their own, run on a thread."""

    def __init__(self, env, name):
        lib = library()
        if lib is None:
            raise ClientError("libpulse is not installed")
        self.lib = lib
        self.env = env
        self.loop = lib.pa_mainloop_new()
        self.context = lib.pa_context_new(lib.pa_mainloop_get_api(self.loop), name.encode())
        self.stream = None
        self.running = True
        self.thread = None
        self._keep = []  # the callbacks, alive as long as libpulse may call them

    def _connect_context(self):
        server = self.env.get("PULSE_SERVER") or f"unix:{self.env['PULSE_RUNTIME_PATH']}/native"
        if self.lib.pa_context_connect(self.context, server.encode(), PA_CONTEXT_NOAUTOSPAWN, None) < 0:
            raise ClientError("the context did not connect")
        self._iterate_until(lambda: self.lib.pa_context_get_state(self.context) == PA_CONTEXT_READY,
                            lambda: self.lib.pa_context_get_state(self.context) in (PA_CONTEXT_FAILED,
                                                                                   PA_CONTEXT_TERMINATED))

    def _iterate_until(self, done, failed, timeout=10):
        deadline = time.monotonic() + timeout
        while not done():
            if failed() or time.monotonic() > deadline:
                raise ClientError("the server did not answer")
            self.lib.pa_mainloop_iterate(self.loop, 0, None)
            time.sleep(0.001)

    def _stream_ready(self):
        self._iterate_until(lambda: self.lib.pa_stream_get_state(self.stream) == PA_STREAM_READY,
                            lambda: self.lib.pa_stream_get_state(self.stream) in (PA_STREAM_FAILED,
                                                                                 PA_STREAM_TERMINATED))

    def _callback(self, kind, function):
        made = kind(function)
        self._keep.append(made)
        return made

    def _run(self):
        while self.running:
            self.lib.pa_mainloop_iterate(self.loop, 1, None)

    def _start(self):
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _ask_timing(self, on_report):
        operation = self.lib.pa_stream_update_timing_info(self.stream, on_report, None)
        if operation:
            self.lib.pa_operation_unref(operation)

    def _report(self):
        """(monotonic seconds when the report was current, the report)."""
        info = self.lib.pa_stream_get_timing_info(self.stream)
        if not info:
            return None
        age = self.lib.pa_timeval_age(ctypes.byref(info.contents.timestamp)) / 1e6
        return time.monotonic() - age, info.contents

    def close(self):
        self.running = False
        if self.thread:
            self.lib.pa_mainloop_wakeup(self.loop)
            self.thread.join(timeout=10)
        if self.stream:
            self.lib.pa_stream_disconnect(self.stream)
            self.lib.pa_stream_unref(self.stream)
        self.lib.pa_context_disconnect(self.context)
        self.lib.pa_context_unref(self.context)
        self.lib.pa_mainloop_free(self.loop)


class MonitorRecording(_Client):
    """Records `device` (a sink's monitor), 16-bit mono at `rate`, as parec does with the same
    latency, and keeps the server's timing reports: after each read, the sample of the recording
    heard at the report's time (the samples on their way in added, the sink's part still to play
    taken off, as libpulse's own pa_stream_get_time does for a monitor). A sample's time is the
    earliest that the nearest reports allow (stop() says why)."""

    def __init__(self, env, device, rate, latency_ms):
        super().__init__(env, "monitor-recording")
        self.rate = rate
        self.chunks, self.received = [], 0
        self.reports = []  # (monotonic seconds, recording sample heard then)
        try:
            self._connect_context()
            sample_format = SampleSpec(PA_SAMPLE_S16LE, rate, 1)
            self.stream = self.lib.pa_stream_new(self.context, b"recording", ctypes.byref(sample_format), None)
            fragment = rate * latency_ms // 1000 * 2
            attr = BufferAttr(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, fragment)
            self.lib.pa_stream_set_read_callback(self.stream, self._callback(REQUEST_CB, self._on_read), None)
            self.on_report = self._callback(SUCCESS_CB, self._on_report)
            if self.lib.pa_stream_connect_record(self.stream, device.encode(), ctypes.byref(attr),
                                                 PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE) < 0:
                raise ClientError("the record stream was refused")
            self._stream_ready()
        except BaseException:
            self.close()
            raise
        self._start()
        # A null sink that played to nobody has rendered up to its largest latency (2 s) ahead, and a
        # stream started before that has passed is played that much later: the recording begins
        # when the monitor delivers, as parec's first samples did.
        deadline = time.monotonic() + FIRST_SAMPLES_WAIT
        while not self.received:
            if time.monotonic() > deadline:
                self.close()
                raise ClientError("the monitor delivered nothing")
            time.sleep(0.01)

    def _on_read(self, stream, nbytes, _):
        data, size = ctypes.c_void_p(), ctypes.c_size_t()
        while self.lib.pa_stream_peek(stream, ctypes.byref(data), ctypes.byref(size)) == 0 and size.value:
            # A hole (no data) is what the server could not deliver: rest, as parec writes it.
            self.chunks.append(ctypes.string_at(data, size.value) if data.value else bytes(size.value))
            self.received += size.value // 2
            self.lib.pa_stream_drop(stream)
        self._ask_timing(self.on_report)

    def _on_report(self, stream, success, _):
        got = self._report()
        if not success or got is None or got[1].write_index_corrupt:
            return
        when, info = got
        # The server's queue ends at write_index; source_usec is what is still on its way into it, and the
        # monitor's sink_usec what the sink has rendered (and handed the monitor) but not yet played.
        heard = info.write_index / 2 + (info.source_usec - info.sink_usec) * self.rate / 1e6
        self.reports.append((when, heard))

    def stop(self):
        self.close()
        data = b"".join(self.chunks)
        self.samples = np.frombuffer(data[: len(data) // 2 * 2], dtype="<i2").astype(np.int32)
        if not self.reports:
            raise ClientError("no timing report of the recording")
        # Each sample is timed by the reports near it, not by one line through the whole recording:
        # the count of samples a monitor delivers need not keep to the sink's clock when streams come
        # and go (a sink that rendered ahead for nobody, a rewind). Of those reports the earliest
        # counts: a report's figures are taken at once in the server's audio thread, but its time
        # stamp only when the server's main thread replies, which a busy server does late (by up to
        # 5 ms in a fade, never early).
        reports = sorted(self.reports, key=lambda report: report[1])
        self.heard = np.array([heard for _, heard in reports])
        offsets = np.array([when - heard / self.rate for when, heard in reports])
        if len(offsets) >= REPORTS_NEAR:
            earliest = np.lib.stride_tricks.sliding_window_view(offsets, REPORTS_NEAR).min(axis=1)
            pad = REPORTS_NEAR // 2
            offsets = np.concatenate((np.full(pad, earliest[0]), earliest,
                                      np.full(len(offsets) - len(earliest) - pad, earliest[-1])))
        else:
            offsets = np.full(len(offsets), offsets.min())
        self.offsets = offsets
        self.times = offsets + self.heard / self.rate
        return self.samples

    def time_of(self, index):
        nearest = min(int(np.searchsorted(self.heard, index)), len(self.heard) - 1)
        return float(self.offsets[nearest] + index / self.rate)

    def index_at(self, when):
        nearest = min(int(np.searchsorted(self.times, when)), len(self.times) - 1)
        return int(round((when - self.offsets[nearest]) * self.rate))


class ClickPlayer(_Client):
    """Plays `samples` (16-bit mono at `rate`) with the given buffer request (ms; a server part of
    (buffer - 2 top-ups) / 2, as the program asks) and notes the server's playback reports, to say
    when sample `index` is heard by the server's own account."""

    def __init__(self, env, samples, rate, buffer_ms, top_up_ms):
        super().__init__(env, "click-player")
        self.rate = rate
        self.data = np.asarray(samples, dtype="<i2").tobytes()
        self.written = 0
        self.reports = []  # (monotonic seconds, sample heard then, sample where it last began to play)
        self._connect_context()
        sample_format = SampleSpec(PA_SAMPLE_S16LE, rate, 1)
        self.stream = self.lib.pa_stream_new(self.context, b"clicks", ctypes.byref(sample_format), None)
        top_up = 0xFFFFFFFF if top_up_ms is None else rate * top_up_ms // 1000 * 2  # None: the server's choice
        attr = BufferAttr(0xFFFFFFFF, rate * buffer_ms // 1000 * 2, 0xFFFFFFFF, top_up, 0xFFFFFFFF)
        self.lib.pa_stream_set_write_callback(self.stream, self._callback(REQUEST_CB, self._on_write), None)
        self.on_report = self._callback(SUCCESS_CB, self._on_report)
        if self.lib.pa_stream_connect_playback(self.stream, None, ctypes.byref(attr),
                                               PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE,
                                               None, None) < 0:
            raise ClientError("the playback stream was refused")
        self._stream_ready()
        got = self.lib.pa_stream_get_buffer_attr(self.stream).contents
        self.granted = (got.tlength, got.minreq, got.prebuf)
        self._start()

    def _on_write(self, stream, nbytes, _):
        chunk = self.data[self.written:self.written + nbytes]
        if not chunk:
            chunk = bytes(nbytes)  # rest once the sound is through
        else:
            self.written += len(chunk)
        self.lib.pa_stream_write(stream, chunk, len(chunk), None, 0, PA_SEEK_RELATIVE)
        self._ask_timing(self.on_report)

    def _on_report(self, stream, success, _):
        got = self._report()
        if not success or got is None or got[1].read_index_corrupt or not got[1].playing:
            return
        when, info = got
        # At the report's time the sink input had taken read_index; sink_usec of it was still to play.
        heard = info.read_index / 2 - info.sink_usec * self.rate / 1e6
        # Where the stream last began to play after running dry: a later sample is heard later than
        # earlier reports say.
        resumed = (info.read_index - info.since_underrun) / 2
        self.reports.append((when, heard, resumed))

    def heard_at(self, index):
        """When the server said sample `index` is heard: the earliest its reports allow (their time stamps are late at times, never early)."""
        since = max(resumed for _, _, resumed in self.reports if resumed <= index)
        return min(when + (index - heard) / self.rate for when, heard, resumed in self.reports if resumed == since)

    def done(self):
        return self.written >= len(self.data)
