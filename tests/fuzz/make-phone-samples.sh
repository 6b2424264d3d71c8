#!/usr/bin/env bash
# Makes the HEIC, AVIF and WebP samples of corpus/image/ (kept in the repository, so that neither CI
# nor the tests need an encoder). Needs heif-enc (libheif-examples), cwebp and webpmux (webp),
# convert (imagemagick) and python3. Each corpus file is the image fuzzer's selector byte (the
# index of its extension in ImageFuzzInput.h) and then the file.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
corpus="$here/corpus/image"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# 24 x 16: four coloured quarters, column 0 black (tests/support/PhoneSamples.h).
python3 - <<'PY'
def picture(name, w, h, colour):
    rows = b''.join(bytes(colour(x, y, w, h)) for y in range(h) for x in range(w))
    open(name, 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + rows)
def quarters(x, y, w, h):
    if x == 0: return (0, 0, 0)
    if y < 8: return (230, 40, 30) if x < 12 else (30, 200, 60)
    return (40, 60, 220) if x < 12 else (240, 230, 40)
picture('small.ppm', 24, 16, quarters)
picture('large.ppm', 1200, 900, lambda x, y, w, h: (200 if x < w // 2 else 40, 60 if y < h // 2 else 180, 90))
PY
convert small.ppm PNG24:small.png
convert large.ppm PNG24:large.png
convert small.ppm -alpha set -channel A -fx "i/w" PNG32:alpha.png

heif-enc -L -p chroma=444 --matrix_coefficients 0 -o lossless.heic small.png
heif-enc -A -L -p chroma=444 --matrix_coefficients 0 -o lossless.avif small.png
heif-enc -q 50 -o lossy.heic small.png
heif-enc -A -q 50 -o lossy.avif small.png
heif-enc -q 40 -o large.heic large.png
heif-enc -A -q 40 -o large.avif large.png
cwebp -quiet -lossless small.png -o lossless.webp
cwebp -quiet -q 80 small.png -o lossy.webp
cwebp -quiet -lossless -exact alpha.png -o alpha.webp
cwebp -quiet -q 60 large.png -o large.webp
# EXIF with orientation 6 (IFD0's only entry), as a phone writes it for a portrait.
python3 -c "
import struct
open('exif6.bin', 'wb').write(b'II*\0' + struct.pack('<IHHHII', 8, 1, 0x0112, 3, 1, 6) + struct.pack('<I', 0))"
webpmux -set exif exif6.bin lossless.webp -o exif6.webp
python3 "$here/heif-boxes.py" irot lossless.heic turned.heic 1
python3 "$here/heif-boxes.py" ispe lossless.heic huge.heic 20000 20000
# WebP lossless header: 14 bits of width - 1, 14 of height - 1 after the signature byte.
python3 -c "
import struct
b = bytearray(open('lossless.webp', 'rb').read()); at = b.find(b'VP8L') + 9
v = struct.unpack('<I', b[at:at + 4])[0] & ~0xFFFFFFF | 16383 | 16383 << 14
struct.pack_into('<I', b, at, v); open('huge.webp', 'wb').write(b)"
head -c 300 lossless.heic > cut-header.heic
head -c -200 lossless.heic > cut-data.heic
head -c 60 lossless.webp > cut.webp

put() { { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$corpus/$3"; }
heic=16 avif=18 webp=19
put $heic lossless.heic heic-lossless
put $heic lossy.heic heic-lossy
put $heic turned.heic heic-irot-quarter-turn
put $heic huge.heic heic-ispe-20000x20000
put $heic cut-header.heic heic-cut-in-header
put $heic cut-data.heic heic-cut-in-data
put $heic large.heic heic-1200x900
put $avif lossless.avif avif-lossless
put $avif lossy.avif avif-lossy
put $avif large.avif avif-1200x900
put $webp lossless.webp webp-lossless
put $webp lossy.webp webp-lossy
put $webp alpha.webp webp-lossless-alpha
put $webp exif6.webp webp-exif-orientation-6
put $webp huge.webp webp-16384x16384
put $webp cut.webp webp-cut
put $webp large.webp webp-1200x900
