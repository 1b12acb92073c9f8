"""Movie edits by stream copy, checked with ffmpeg and ffprobe: movie_tool
cut and fps (CreateMovieCut, ForceFPS) keep every kept frame's packet and
pixels exactly (framemd5 of the packets and of the decoded frames), keep the
codec, and give the new timing; plain-sample sound is cut to the sample."""
import json
import subprocess
import sys
from pathlib import Path

RATE = 25          # frames a second of the sources
SCALE = 2500       # their video time scale: 100 units a frame
SOUND_RATE = 48000


def run(*args):
    return subprocess.run([str(a) for a in args], check=True, capture_output=True,
                          timeout=120).stdout


def make_source(path, codec_args):
    run("ffmpeg", "-v", "error", "-y",
        "-f", "lavfi", "-i", f"testsrc2=size=64x48:rate={RATE}",
        "-f", "lavfi", "-i", f"sine=frequency=440:sample_rate={SOUND_RATE}",
        "-t", "1", *codec_args, "-c:a", "pcm_s16be",
        "-video_track_timescale", str(SCALE), path)


def hashes(path, copy):
    """The md5 of each video frame, as packets (copy) or decoded pixels."""
    args = ["ffmpeg", "-v", "error", "-i", path, "-map", "0:v"]
    args += ["-c", "copy"] if copy else ["-pix_fmt", "rgb24"]
    out = run(*args, "-f", "framemd5", "-").decode()
    return [line.split(",")[-1].strip() for line in out.splitlines() if not line.startswith("#")]


def sound(path):
    return run("ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16be", "-")


def streams(path):
    out = run("ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json", path)
    return {s["codec_type"]: s for s in json.loads(out)["streams"]}


def check_cut(tool, source, folder, first_key_before):
    cut = folder / (source.stem + ".cut.mov")
    run(tool, "cut", source, cut, 300, 400)  # frames 3 .. 6
    before, after = streams(source), streams(cut)
    assert after["video"]["codec_name"] == before["video"]["codec_name"]
    assert after["video"]["time_base"] == f"1/{SCALE}", after["video"]["time_base"]
    assert int(after["video"]["nb_read_frames"]) == 4, after["video"]["nb_read_frames"]
    assert hashes(cut, False) == hashes(source, False)[3:7], "cut frames differ"
    # Packets copied as they were, from the key frame the cut needs.
    assert hashes(cut, True) == hashes(source, True)[first_key_before:7], "cut packets differ"
    bytes_per_second = SOUND_RATE * 2
    assert sound(cut) == sound(source)[bytes_per_second * 12 // 100:bytes_per_second * 28 // 100]


def check_fps(tool, source, folder):
    fast = folder / (source.stem + ".fast.mov")
    run(tool, "fps", source, fast, 5000)  # 100 units a frame: 50 frames a second
    before, after = streams(source), streams(fast)
    video = after["video"]
    assert video["codec_name"] == before["video"]["codec_name"]
    assert video["time_base"] == "1/5000" and video["r_frame_rate"] == "50/1", video
    assert abs(float(video["duration"]) - 0.5) < 1e-6, video["duration"]
    assert hashes(fast, False) == hashes(source, False), "frames changed with the rate"
    assert hashes(fast, True) == hashes(source, True), "packets changed with the rate"
    assert sound(fast) == sound(source), "the sound changed with the rate"


def main():
    tool, folder = sys.argv[1], Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    # Every frame a key frame (lossy: frames decoded and encoded again would
    # not match), and key frames every 5 frames (the cut at frame 3 starts
    # from frame 0).
    intra = folder / "intra.mov"
    make_source(intra, ["-c:v", "mjpeg", "-q:v", "5"])
    grouped = folder / "grouped.mov"
    make_source(grouped, ["-c:v", "mpeg4", "-g", "5", "-bf", "0", "-q:v", "5"])
    check_cut(tool, intra, folder, 3)
    check_cut(tool, grouped, folder, 0)
    check_fps(tool, intra, folder)
    check_fps(tool, grouped, folder)
    print("movie edits by stream copy: ok")


if __name__ == "__main__":
    main()
