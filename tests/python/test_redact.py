import csv
import os
import subprocess

import pytest
import qx


@pytest.fixture(scope="module")
def sample(tmp_path_factory):
    folder = tmp_path_factory.mktemp("sample")
    clip, target = folder / "sample.mp4", folder / "sample.target"
    subprocess.run([os.environ["QX_REDACT_SAMPLE"], str(clip), "--frames", "60", "--preset", "ultrafast",
                    "--target-file", str(target)], check=True)
    box = tuple(int(v) for v in target.read_text().strip().split(","))
    return str(clip), box


def test_a_run_writes_the_video_and_its_tracks(sample, tmp_path):
    clip, box = sample
    out, tracks = tmp_path / "out.mp4", tmp_path / "tracks.csv"
    heard = []
    result = qx.redact(clip, str(out), [box], progress=lambda *p: heard.append(p), tracks=str(tracks),
                       preset="ultrafast", quiet=True)
    assert heard and heard[-1] == ("writing", 60, 60)
    assert all(done <= total for _, done, total in heard)
    assert result.exit_code in (0, 6) and result.unsure == (result.exit_code == 6)
    with qx.Video(clip) as source, qx.Video(str(out)) as redacted:
        assert redacted.size == source.size
    with open(tracks, newline="") as f:
        rows = list(csv.DictReader(f))
    assert len(rows) == 60 and rows[0]["result"] == "anchored"
    assert tuple(int(rows[0][k]) for k in ("x", "y", "w", "h")) == box


def test_failures_raise_with_the_exit_code(sample, tmp_path):
    clip, box = sample
    with pytest.raises(ValueError):
        qx.redact(clip, str(tmp_path / "a.mp4"), [box], crf="very")
    with pytest.raises(ValueError):
        qx.redact(clip, str(tmp_path / "b.mp4"), [(1, 2, 3)])
    with pytest.raises(qx.Error) as failure:
        qx.redact(str(tmp_path / "missing.mp4"), str(tmp_path / "c.mp4"), [box], quiet=True)
    assert failure.value.code == 3 and "missing.mp4" in str(failure.value)
    assert not (tmp_path / "c.mp4").exists()


def test_a_run_keeps_the_frame_count(sample, tmp_path):
    clip, box = sample
    out = tmp_path / "out.mp4"
    qx.redact(clip, str(out), [box], preset="ultrafast", quiet=True)
    with qx.Video(clip) as source, qx.Video(str(out)) as redacted:
        assert len(redacted) == len(source)
