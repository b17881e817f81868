#!/usr/bin/python3
# Writes coalesced-imagemagick.tsv (run from this folder with /usr/bin/python3; the tests need only
# the file it writes): for a few GIFs of the Pillow corpus in ../pillow, ImageMagick's composed
# frames (`convert <file> -coalesce`), one line per frame: file, frame number, width, height,
# delay in hundredths and the CRC-32 of the frame as 8-bit RGBA, rows top to bottom, every pixel
# that is not wholly opaque written as 0,0,0,0 (ImageMagick gives these files no partial alpha).
import subprocess, zlib

FILES = ["first_frame_transparency.gif", "transparent_dispose.gif",
         "dispose_bgnd_transparency.gif", "different_transparency.gif",
         "dispose_none_load_end.gif", "dispose_bgnd_rgba.gif"]

def frames(path):
    info = subprocess.run(["identify", "-format", "%W %H %T\n", path], capture_output=True,
                          text=True, check=True).stdout.split("\n")
    info = [line.split() for line in info if line.strip()]
    width, height = int(info[0][0]), int(info[0][1])
    pixels = subprocess.run(["convert", path, "-coalesce", "-depth", "8", "rgba:-"],
                            capture_output=True, check=True).stdout
    size = width * height * 4
    for k, line in enumerate(info):
        frame = bytearray(pixels[k * size:(k + 1) * size])
        for i in range(0, size, 4):
            if frame[i + 3] != 255:
                frame[i:i + 4] = b"\0\0\0\0"
        yield k, width, height, int(line[2]), zlib.crc32(bytes(frame))

with open("coalesced-imagemagick.tsv", "w") as out:
    out.write("# file\tframe\twidth\theight\tdelay\tcrc32 of RGBA (transparent as 0,0,0,0)\n")
    for name in FILES:
        for k, width, height, delay, crc in frames("../pillow/" + name):
            out.write(f"{name}\t{k}\t{width}\t{height}\t{delay}\t{crc:08x}\n")
