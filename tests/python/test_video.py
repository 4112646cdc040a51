import gc
import hashlib
import os
import random
import subprocess
import threading

import numpy as np
import pytest
import qx
from conftest import CATALOGUE, media
from qx_testmedia import frame_number

SEED = 20261225


def digest(picture):
    return hashlib.blake2b(picture.tobytes(), digest_size=16).digest()


@pytest.mark.parametrize("recipe", CATALOGUE, ids=[r["name"] for r in CATALOGUE])
def test_random_order_gives_the_frames_of_a_sequential_read(recipe):
    with qx.Video(media(recipe["name"])) as v:
        assert len(v) == recipe["frames"]
        assert v.size == (recipe["width"], recipe["height"])
        sequential = []
        for n, picture in enumerate(v):
            assert picture.shape == (recipe["height"], recipe["width"], 3)
            assert frame_number(picture) == n, f"frame {n} of a sequential read"
            sequential.append(digest(picture))
        order = list(range(len(v)))
        random.Random(SEED).shuffle(order)
        for n in order:
            assert digest(v[n]) == sequential[n], f"frame {n} (seed {SEED})"


def test_indices_slices_and_colour_order():
    path = media("gop12_bframes.mp4")
    with qx.Video(path) as v, qx.Video(path, rgb=True) as rgb:
        count = len(v)
        assert frame_number(v[-1]) == count - 1
        assert frame_number(v[-count]) == 0
        cases = [slice(0, 10, 3), slice(None, None, 50), slice(count - 5, None), slice(20, 5, -4), slice(7, 7)]
        for s in cases:
            batch = v[s]
            wanted = list(range(count))[s]
            assert batch.shape == (len(wanted), 240, 320, 3), s
            assert [frame_number(p) for p in batch] == wanted, s
        assert np.array_equal(rgb[17], v[17][:, :, ::-1])


def test_times_and_key_frames_come_from_the_index():
    # 50 fps for frames 0..99, then 10 fps (the recipe's setpts).
    with qx.Video(media("vfr_h264.mp4")) as v:
        assert v.time(0) == 0.0
        assert v.time(99) == pytest.approx(99 * 0.02, abs=1e-3)
        assert v.time(100) == pytest.approx(2.0, abs=1e-3)
        assert v.time(150) == pytest.approx(2.0 + 50 * 0.1, abs=1e-3)
        assert v.frame_at(2.05) == 100 and v.frame_at(1.99) == 99 and v.frame_at(v.time(150)) == 150
    with qx.Video(media("gop12_bframes.mp4")) as v:
        assert v.keyframes == list(range(0, len(v), 12))
    with qx.Video(media("mjpeg.avi")) as v:
        assert v.keyframes == list(range(len(v)))
    with qx.Video(media("one_frame.mp4")) as v:
        assert v.keyframes == [0] and v.time(0) == 0.0


def test_the_index_is_kept_where_asked(tmp_path):
    clip = tmp_path / "clip.mp4"
    clip.write_bytes(open(media("gop12_bframes.mp4"), "rb").read())
    index = tmp_path / "indexes" / "clip.idx"
    index.parent.mkdir()
    for _ in range(2):  # the second open reads the index the first one wrote
        with qx.Video(str(clip), index_path=str(index)) as v:
            assert len(v) == 300 and frame_number(v[287]) == 287
        assert index.exists() and not (tmp_path / "clip.mp4.idx").exists()


def test_errors_name_the_file_and_the_frame(tmp_path):
    path = media("gop12_bframes.mp4")
    with qx.Video(path) as v:
        count = len(v)
        for n in (count, -count - 1, 10**9):
            with pytest.raises(qx.FrameRangeError, match=f"frame {n} is outside"):
                v[n]
        with pytest.raises(ValueError):
            v[count]
        with pytest.raises(IndexError):
            v[count]
        with pytest.raises(qx.FrameRangeError):
            v.frame_at(count / v.fps + 1)
        assert v.frame_at(v.time(123)) == 123
    with pytest.raises(qx.Error, match="closed"):
        v[0]
    with pytest.raises(FileNotFoundError):
        qx.Video(str(tmp_path / "missing.mp4"))
    with pytest.raises(IsADirectoryError):
        qx.Video(str(tmp_path))
    sound = tmp_path / "tone.wav"
    ffmpeg = os.environ.get("QX_FFMPEG", "ffmpeg")
    subprocess.run([ffmpeg, "-v", "error", "-f", "lavfi", "-i", "sine=duration=1", str(sound)], check=True)
    with pytest.raises(qx.Error) as failure:
        qx.Video(str(sound))
    assert str(sound) in str(failure.value) and failure.value.code == 0xC000AC08 - 2**32  # no video stream


def test_threads_each_reading_a_file():
    names = ["gop12_bframes.mp4", "mjpeg.avi", "vp9.webm", "mpeg4_bframes.avi"]
    wrong = []

    def read_all(name):
        with qx.Video(media(name)) as v:
            order = list(range(len(v)))
            random.Random(name).shuffle(order)
            wrong.extend((name, n) for n in order[:60] if frame_number(v[n]) != n)

    threads = [threading.Thread(target=read_all, args=(name,)) for name in names]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert wrong == []


def test_one_video_shared_by_threads():
    with qx.Video(media("gop12_bframes.mp4")) as v:
        results = []

        def read(offset):
            results.extend(frame_number(v[n]) == n for n in range(offset, len(v), 7))

        threads = [threading.Thread(target=read, args=(k,)) for k in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert results and all(results)


def test_repeated_opens_leave_nothing_behind():
    path = media("one_frame.mp4")

    def open_and_read():
        with qx.Video(path) as v:
            assert frame_number(v[0]) == 0

    for _ in range(50):
        open_and_read()
    gc.collect()
    before = len(gc.get_objects())
    for _ in range(1000):
        open_and_read()
    gc.collect()
    assert len(gc.get_objects()) - before < 50
