import numpy as np
import pytest
import qx

W, H, SIDE = 320, 240, 40


def background(seed=3):
    rng = np.random.default_rng(seed)
    coarse = rng.integers(40, 200, size=(H // 8, W // 8, 3), dtype=np.uint8)
    return np.kron(coarse, np.ones((8, 8, 1), dtype=np.uint8))


TARGET = np.zeros((SIDE, SIDE, 3), dtype=np.uint8)
TARGET[:, :, 2] = 230
TARGET[::8, :, :] = 255
TARGET[:, SIDE // 2:, 0] = 200


def frame_with_target(x, y, back):
    picture = back.copy()
    picture[y:y + SIDE, x:x + SIDE] = TARGET
    return picture


def path(n):
    return 20 + 3 * n, 60 + n


def iou(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    w = max(0, min(ax + aw, bx + bw) - max(ax, bx))
    h = max(0, min(ay + ah, by + bh) - max(ay, by))
    return w * h / float(aw * ah + bw * bh - w * h)


@pytest.mark.parametrize("method", ["appearance", "colour"])
def test_follows_a_moving_target(method):
    back = background()
    tracker = qx.Tracker(frame_with_target(*path(0), back), (*path(0), SIDE, SIDE), method=method)
    assert tracker.method == method
    overlaps = []
    for n in range(1, 60):
        box, result, confidence = tracker.update(frame_with_target(*path(n), back))
        assert result in ("tracked", "uncertain", "lost") and 0.0 <= confidence <= 1.0
        overlaps.append(iou(box, (*path(n), SIDE, SIDE)))
    assert sum(o >= 0.5 for o in overlaps) >= 0.9 * len(overlaps)


def test_a_target_that_disappears_is_not_reported_tracked():
    back = background()
    tracker = qx.Tracker(frame_with_target(*path(0), back), (*path(0), SIDE, SIDE))
    for n in range(1, 10):
        tracker.update(frame_with_target(*path(n), back))
    results = [tracker.update(back)[1] for _ in range(10)]
    assert results[-1] != "tracked"


def test_bad_input_raises():
    back = background()
    with pytest.raises(ValueError):
        qx.Tracker(back, (0, 0, 10))
    with pytest.raises(ValueError):
        qx.Tracker(back, (0, 0, 10, 10), method="magic")
    with pytest.raises(qx.Error):
        qx.Tracker(back, (W - 5, 0, 40, 40))
    tracker = qx.Tracker(back, (10, 10, 40, 40))
    with pytest.raises(ValueError):
        tracker.update(np.zeros((H, W, 4), dtype=np.uint8))
    with pytest.raises(qx.Error):
        tracker.update(np.zeros((H // 2, W, 3), dtype=np.uint8))
