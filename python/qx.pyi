"""Frame-exact video access, target tracking and redaction."""

from types import TracebackType
from typing import Callable, Iterable, Iterator, Optional, Tuple, Type, Union, overload

import numpy as np
import numpy.typing as npt

Frame = npt.NDArray[np.uint8]

class Error(Exception):
    """A failure of the video libraries; `code` holds their result code."""
    code: int

class FrameRangeError(ValueError, IndexError):
    """A frame number outside the video."""

class Video:
    """A video file read by frame number; frames are (height, width, 3) uint8 arrays."""
    def __init__(self, path: str, *, index_path: Optional[str] = None, rgb: bool = False) -> None:
        """index_path: where the frame index is kept (default: path + ".idx" beside the video)."""
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, n: int) -> Frame: ...
    @overload
    def __getitem__(self, range: slice) -> Frame: ...
    def __iter__(self) -> Iterator[Frame]: ...
    def __enter__(self) -> "Video": ...
    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None: ...
    def close(self) -> None: ...
    @property
    def closed(self) -> bool: ...
    @property
    def path(self) -> str: ...
    @property
    def fps(self) -> float: ...
    @property
    def size(self) -> Tuple[int, int]: ...
    def time(self, n: int) -> float: ...
    def frame_at(self, seconds: float) -> int: ...

Box = Tuple[int, int, int, int]

class Tracker:
    """Follows a target box (x, y, width, height) from frame to frame, forward or backward."""
    def __init__(self, frame: Frame, box: Box, *, method: str = "appearance") -> None: ...
    def update(self, frame: Frame) -> Tuple[Box, str, float]:
        """(box, result, confidence); result is 'tracked', 'uncertain' or 'lost'."""
    @property
    def method(self) -> str: ...

class RedactResult:
    """What a redaction run did."""
    @property
    def exit_code(self) -> int: ...
    @property
    def messages(self) -> str: ...
    @property
    def unsure(self) -> bool: ...

def redact(input: str, output: str, targets: Iterable[Union[str, Tuple[int, ...]]],
           progress: Optional[Callable[[str, int, int], object]] = None, **options: object) -> RedactResult:
    """Writes a copy of `input` with each target covered, as the qx-redact program does.
    Options are its long options with '_' for '-' (tracks=..., fail_secure=True, crf=20);
    progress(stage, done, total) hears each pass a few times a second."""
