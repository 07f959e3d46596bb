#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Draws the banner logo (ui/logo/logo.jpg) with ImageMagick. The JPEG is kept
# in the repository, so building never needs ImageMagick; run this only to
# change the picture. Drawn at twice the 153x41 banner size for sharpness.
#
# The badge: white rings around a dot (the reader's radio field), cut to a
# wedge opening to the right, on a blue square with rounded corners.
set -eu
cd "$(dirname "$0")"
blue='#0b3d91'
convert -size 306x82 xc:white \
  \( -size 74x70 "xc:$blue" \
     -fill white -draw 'circle 18,35 18,75' \
     -fill "$blue" -draw 'circle 18,35 18,69' \
     -fill white -draw 'circle 18,35 18,63' \
     -fill "$blue" -draw 'circle 18,35 18,57' \
     -fill white -draw 'circle 18,35 18,51' \
     -fill "$blue" -draw 'circle 18,35 18,45' \
     -draw 'polygon 18,35 88,-35 -10,-35 -10,105 88,105' \
     -fill white -draw 'circle 18,35 18,41' \
     \( -size 74x70 xc:black -fill white -draw 'roundrectangle 0,0 73,69 12,12' \) \
     -alpha off -compose CopyOpacity -composite \) \
  -compose Over -geometry +4+6 -composite \
  -fill "$blue" -font DejaVu-Sans-Bold -pointsize 34 -annotate +90+46 'uhfdesk' \
  -fill '#5a6b80' -font DejaVu-Sans -pointsize 15 -annotate +92+70 'UHF reader console' \
  -background white -flatten -quality 90 logo.jpg
