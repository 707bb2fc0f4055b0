#!/usr/bin/env python3
"""quintarelo in data pipelines: renders on many threads at once each equal to the same render
alone; the GIL let go while a render reads and plays; each thread playing on instances of its own,
made once and reused; forked workers (multiprocessing's fork and a PyTorch DataLoader's, after the
parent has rendered, and a fork of a fork) and spawned ones rendering what the parent does, and a
forked child that renders nothing exiting."""

import multiprocessing
import os
import pickle
import select
import signal
import subprocess
import unittest
from concurrent.futures import ThreadPoolExecutor

import numpy

import quintarelo
from support import CLICK_TRAIN, DEMO, EVENT_RECORDER, SCENARIO_WRITER, SOURCE, Scratch, run_python

# Renders of several kinds, each job as render's arguments: rates, maps, blocks, tails, another
# instrument, the file given as its bytes.
JOBS = [dict(midi=str(DEMO)), dict(midi=str(DEMO), sample_rate=48000), dict(midi=str(DEMO), map="gm", fixed_blocks=True, block=64),
        dict(midi=str(DEMO), tail=0.5, gain_db=-3.0), dict(midi=DEMO.read_bytes(), sample_rate=22050, map="gm"),
        dict(midi=str(DEMO), plugin=CLICK_TRAIN, tail=1.0), dict(midi=str(DEMO), plugin=CLICK_TRAIN, sample_rate=96000, tail=0.0),
        dict(midi=str(DEMO), plugin=EVENT_RECORDER, tail=0.5)]


def render_job(job):
    options = dict(job)
    return quintarelo.render(options.pop("midi"), **options)


def jobs_equal(results, expected):
    return len(results) == len(expected) and all(numpy.array_equal(a, b) and a.shape == b.shape for a, b in zip(results, expected))


def in_forked_child(function, *arguments, timeout=60):
    """What function returns in a child forked from this process, through a pipe; an AssertionError
    if the child fails or is still running after timeout seconds (it is then killed)."""
    reading, writing = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(reading)
        status = 0
        try:
            result = pickle.dumps(function(*arguments))
        except BaseException as failure:
            result, status = pickle.dumps(repr(failure)), 1
        with os.fdopen(writing, "wb") as pipe:
            pipe.write(result)
        os._exit(status)
    os.close(writing)
    received = bytearray()
    with os.fdopen(reading, "rb") as pipe:
        while True:
            ready, _, _ = select.select([pipe], [], [], timeout)
            if not ready:
                os.kill(child, signal.SIGKILL)
                os.waitpid(child, 0)
                raise AssertionError(f"the forked child was still running after {timeout} s")
            chunk = os.read(pipe.fileno(), 1 << 20)
            if not chunk:
                break
            received += chunk
    _, status = os.waitpid(child, 0)
    result = pickle.loads(bytes(received))
    if status != 0:
        raise AssertionError(f"the forked child failed: {result}")
    return result


def render_then_fork_a_grandchild(job):
    """A child's render, then its own child's render of the same job."""
    return render_job(job), in_forked_child(render_job, job)


def docs_dataset():
    """The Dataset docs/python.md shows, run as printed: the first Python block after its heading."""
    text = (SOURCE / "docs" / "python.md").read_text()
    block = text.split("## A training set on the fly", 1)[1].split("```python\n", 1)[1].split("```", 1)[0]
    names = {}
    exec(compile(block, "docs/python.md", "exec"), names)
    return names["RenderedDrums"]


class Threads(unittest.TestCase):
    def test_renders_on_many_threads_at_once_are_each_the_render_alone(self):
        expected = [render_job(job) for job in JOBS]
        onsets = quintarelo.onsets(str(DEMO), map="gm")
        with ThreadPoolExecutor(8) as pool:
            rendered = list(pool.map(render_job, JOBS * 6))
            listed = list(pool.map(lambda _: quintarelo.onsets(str(DEMO), map="gm"), range(16)))
        self.assertTrue(jobs_equal(rendered, expected * 6))
        self.assertTrue(all(numpy.array_equal(each, onsets) for each in listed))

    def test_the_gil_is_let_go_while_a_render_reads_and_plays(self):
        # The render reads a FIFO that this thread writes only once the render waits on it: a
        # render that kept the GIL would keep this thread from running, and never end.
        with Scratch() as scratch:
            fifo = scratch.path / "groove.mid"
            os.mkfifo(fifo)
            script = f"""
                import threading, numpy, quintarelo
                expected = quintarelo.render({str(DEMO)!r})
                for call in (quintarelo.render, quintarelo.onsets):
                    results = []
                    reader = threading.Thread(target=lambda: results.append(call({str(fifo)!r})))
                    reader.start()
                    with open({str(fifo)!r}, "wb") as fifo:
                        fifo.write(open({str(DEMO)!r}, "rb").read())
                    reader.join()
                    assert len(results) == 1
                assert numpy.array_equal(quintarelo.render({str(DEMO)!r}), expected)
                """
            ran = run_python(script)
            self.assertEqual(ran.returncode, 0, ran.stderr)

    def test_each_thread_makes_an_instance_once_for_each_rate_and_block(self):
        with Scratch() as scratch:
            recording = scratch.path / "recording.txt"
            script = f"""
                import threading, quintarelo
                render = lambda **options: quintarelo.render({str(DEMO)!r}, plugin={EVENT_RECORDER!r}, tail=0.0, **options)
                for _ in range(3):
                    render()
                render(sample_rate=48000)
                render(block=256)
                other = threading.Thread(target=lambda: [render() for _ in range(2)])
                other.start()
                other.join()
                """
            ran = run_python(script, QUINTARELO_EVENT_RECORDING=str(recording))
            self.assertEqual(ran.returncode, 0, ran.stderr)
            calls = [line.split()[1:3] for line in recording.read_text().splitlines()]
            # The bundle's first instance, kept open with it, then one for each thread, rate and
            # block: the main thread's three, the other thread's one; every render after the first
            # on an instance restarts it.
            self.assertEqual(sum(call == ["initialize"] for call in calls), 5)
            self.assertEqual(sum(call == ["setActive", "on"] for call in calls), 1 + 3 + 1 + 1 + 2)
            self.assertEqual(sum(call == ["terminate"] for call in calls), 1)  # the other thread's, as it ended


class Processes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The parent has rendered: the bundles are open, with their instances and their threads.
        cls.expected = [render_job(job) for job in JOBS]

    def test_forked_workers_render_what_the_parent_does(self):
        with multiprocessing.get_context("fork").Pool(2) as pool:
            rendered = pool.map_async(render_job, JOBS * 2).get(timeout=60)
        self.assertTrue(jobs_equal(rendered, self.expected * 2))

    def test_a_forked_child_opens_each_bundle_of_its_parents_afresh(self):
        # The last jobs play two bundles whose libraries open no file as they load, one after the
        # other, so that copies of both would be opened through descriptors of one number.
        rendered = in_forked_child(lambda: [render_job(job) for job in JOBS[-3:]])
        self.assertTrue(jobs_equal(rendered, self.expected[-3:]))

    def test_a_fork_of_a_fork_renders_what_the_parent_does(self):
        for job, expected in zip(JOBS, self.expected):
            child, grandchild = in_forked_child(render_then_fork_a_grandchild, job)
            self.assertTrue(jobs_equal([child, grandchild], [expected, expected]))

    def test_a_forked_child_that_renders_nothing_exits_as_python_does(self):
        # Python's exit runs the C library's, after which nothing may end the parent's instances.
        script = f"""
            import os, sys, quintarelo
            quintarelo.render({str(DEMO)!r})
            child = os.fork()
            if child == 0:
                sys.exit(0)
            sys.exit(os.waitstatus_to_exitcode(os.waitpid(child, 0)[1]))
            """
        ran = run_python(script)
        self.assertEqual(ran.returncode, 0, ran.stderr)

    def test_spawned_workers_render_what_the_parent_does(self):
        with multiprocessing.get_context("spawn").Pool(2) as pool:
            rendered = pool.map_async(render_job, JOBS).get(timeout=60)
        self.assertTrue(jobs_equal(rendered, self.expected))

    def test_a_dataloaders_two_workers_give_the_docs_dataset(self):
        import torch.utils.data

        with Scratch() as scratch:
            subprocess.run([SCENARIO_WRITER, str(scratch.path)], check=True)
            corpus = sorted(scratch.path.glob("*.mid")) + [DEMO]
            dataset = docs_dataset()(corpus)
            # Linux's default start method forks the workers.
            loader = torch.utils.data.DataLoader(dataset, batch_size=None, num_workers=2, timeout=60)
            self.assertEqual(multiprocessing.get_start_method(), "fork")
            items = list(loader)
            self.assertEqual(len(items), len(corpus))
            for midi, item in zip(corpus, items):
                with self.subTest(file=midi.name):
                    onsets = quintarelo.onsets(midi, map="gm")
                    numpy.testing.assert_array_equal(item["audio"].numpy(), quintarelo.render(midi, map="gm"))
                    numpy.testing.assert_array_equal(item["onset_frames"].numpy(), onsets["frame"])
                    numpy.testing.assert_array_equal(item["onset_drums"].numpy(), onsets["slot"])


if __name__ == "__main__":
    unittest.main()
