#!/usr/bin/env bash
# Writes the seeds of the picture fuzz target that show each raster format's structure, so that the
# fuzzer starts inside the decoders rather than at their first check: PNG chunks (palette, transparency,
# text, gamma, interlacing, 16 bits), JPEG markers (progressive scans, restart intervals, EXIF,
# grey, CMYK), GIF blocks (frames, local palettes, extensions, interlacing), WebP RIFF forms (lossy,
# lossless, alpha, animation) and BMP headers (1/4/8 bits with palettes, RLE, 16/32 bits with masks).
# Each is a few hundred bytes. Needs ImageMagick and the webp tools (Debian packages imagemagick, webp);
# run it from anywhere and commit what it writes.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/corpus/picture"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# A small picture with some detail, so that every format has something to encode.
convert -size 12x10 gradient:red-blue -fill yellow -draw 'rectangle 3,3 7,6' base.png
convert -size 12x10 xc:none -fill '#00a00080' -draw 'circle 6,5 6,1' alpha.png
im() { convert "$@"; }

im base.png -define png:include-chunk=none -colors 8 -type Palette PNG8:"$out/png_palette_8_colours"
im alpha.png -colors 4 PNG8:"$out/png_palette_with_trns"
im base.png -set comment 'seed' -define png:include-chunk=tEXt,gAMA,pHYs,tIME -gamma 0.8 PNG:"$out/png_text_gamma_phys"
im base.png -interlace PNG PNG:"$out/png_interlaced_adam7"
im base.png -colorspace Gray -depth 2 PNG:"$out/png_grey_2_bit"
im alpha.png -colorspace Gray -depth 16 PNG64:"$out/png_grey_alpha_16_bit"

im base.png -quality 60 -interlace JPEG JPEG:"$out/jpeg_progressive"
im base.png -quality 60 -sampling-factor 2x2 -set comment 'seed' JPEG:"$out/jpeg_subsampled_with_comment"
im base.png -colorspace Gray -quality 60 JPEG:"$out/jpeg_grey"
im base.png -colorspace CMYK -quality 60 JPEG:"$out/jpeg_cmyk"
# Segments ImageMagick does not write, put in after the start-of-image marker: an EXIF block (APP1)
# with an orientation, as cameras write it, and a restart interval (DRI) of one block row.
im base.png -quality 60 JPEG:plain.jpg
segment() { # MARKER BODY_FILE: the marker, the big-endian length, the body
  local n=$(($(stat -c %s "$2") + 2))
  printf "\\xff\\x$1\\x$(printf %02x $((n >> 8)))\\x$(printf %02x $((n & 255)))"
  cat "$2"
}
printf 'Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0' >exif.bin
printf '\0\x01' >dri.bin
{ head -c 2 plain.jpg; segment e1 exif.bin; tail -c +3 plain.jpg; } >"$out/jpeg_exif_orientation"
{ head -c 2 plain.jpg; segment dd dri.bin; tail -c +3 plain.jpg; } >"$out/jpeg_restart_interval"

im base.png -colors 16 -interlace GIF GIF:"$out/gif_interlaced"
im -delay 10 -loop 0 base.png \( base.png -flip -colors 4 \) \( alpha.png -colors 4 \) -set dispose previous GIF:"$out/gif_three_frames_dispose"
im -delay 20 base.png \( -size 4x4 xc:red -set page +5+3 \) -set comment 'seed' GIF:"$out/gif_frame_at_offset_with_comment"
im base.png -colors 2 GIF87:"$out/gif87a_two_colours"

cwebp -quiet -q 40 base.png -o "$out/webp_lossy_vp8"
cwebp -quiet -lossless base.png -o "$out/webp_lossless_vp8l"
cwebp -quiet -q 40 -alpha_q 50 alpha.png -o "$out/webp_lossy_with_alpha_vp8x"
im -delay 10 base.png \( base.png -flop \) frames.gif
gif2webp -quiet -lossy -q 30 frames.gif -o "$out/webp_animated"

im base.png -monochrome -type Bilevel BMP3:"$out/bmp_1_bit"
im base.png -colors 12 -type Palette -compress RLE BMP3:"$out/bmp_8_bit_rle"
im base.png -colors 16 -type Palette BMP3:"$out/bmp_4_bit_palette"
im base.png -define bmp:subtype=RGB565 BMP:"$out/bmp_16_bit_masks"
im alpha.png -define bmp:format=bmp4 BMP:"$out/bmp_v4_32_bit_alpha"
ls -l "$out"
