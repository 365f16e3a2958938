# SPDX-License-Identifier: MIT
# vornix.mk: bitmap files and images into C include files, with GNU make.
# Installed as <prefix>/share/vornix/vornix.mk; include it, give each set
# of bitmaps its variables, then call vornix_bitmaps once for each set:
#
#   include /usr/share/vornix/vornix.mk
#   icons_BITMAPS = icons/circle.png icons/cross.bin
#   icons_FORMAT = mono-pages
#   icons_SOURCES = app.c
#   $(call vornix_bitmaps,icons)
#
#   app: app.c $(icons_OUTPUTS)
#   	$(CC) $(CFLAGS) $(icons_CFLAGS) -o $@ app.c
#
# The set's step writes bitmap.inc and bitmap_names.h (with COMPILE,
# bitmap_arrays.h and the pieces) into <set>_DIR, vornix_bitmaps/<set> by
# default, and runs again when a bitmap, the list or a setting changes.
# Every variable but DIR and PREFIX may also be given without the set's
# name, for every set of the Makefile (FORMAT=rgb565 on make's command
# line); the set's own wins. The variables, all but BITMAPS optional:
#
#   BITMAPS      the bitmap files and images, in order
#   NAMES        names for the first bitmaps, in order, instead of their files'
#   RENAME       OLD=NEW words, each renaming one bitmap
#   FORMAT, THRESHOLD, INVERT (any value), BACKGROUND, DITHER,
#   PALETTE_FORMAT, QUANTIZE, PALETTE, COMPRESS, COMPRESS_ALWAYS (any value)
#                vornix-image's options, for the images among the BITMAPS,
#                passed on as they are (the step refuses a bad one, naming
#                it); the PALETTE file is an input of the step
#   ORIENT, STRIPS, FRAMES (any value), CROP, ROTATE, FLIP, RESIZE, FIT,
#   TILE, TILE_FIRST, TILE_COUNT
#                the transforms, and the options that cut one image into
#                bitmaps of the same bitmap.inc (vornix-bitmaps(1)); the
#                step counts the parts, so no rule depends on their number
#   GROUPS       the set's own, names of groups: group <group> gives the
#                files of <set>_<group>_BITMAPS, after the set's, the image
#                options <set>_<group>_FORMAT, ..._TILE, ... on top of the
#                set's, and <set>_<group>_NAMES for its first files
#   TARGETS      lvgl, words, words-swapped, table: the headers for display
#                libraries written beside the others (vornix-bitmaps(1))
#   SOURCES      the sources that include the set's headers; a stray
#                bitmap.inc, bitmap_names.h or bitmap_arrays.h in their
#                directories or in SOURCE_DIRS fails every run of make
#   SOURCE_DIRS  default: the directory make runs in and those of SOURCES
#   COMPILE      any value: the arrays are compiled by the build, in
#                pieces, each a unit of its own; the sources include
#                bitmap_arrays.h alone
#   PIECE_SIZE   with COMPILE, the bitmaps of a piece (counted from the
#                files: refused with TILE, STRIPS or FRAMES); without it the step
#                shares the data it writes among pieces of about 256 KiB,
#                evenly once it outgrows them (one for each 8 bitmaps, at
#                most 64; those the data leaves empty declare nothing)
#   PREFIX       of the arrays' global names with COMPILE; default <set>_
#   ALIGN, SECTION, ARRAY_ATTRIBUTE
#                with COMPILE, the arrays' alignment in bytes (default: a
#                pixel's bytes of the images' layout, 4 when compressed),
#                their section (GCC, Clang) and attribute text
#   ARRAY_FORM   with COMPILE, the form of the pieces' arrays (--array-form
#                of vornix-bitmaps(1)): text (the default, any compiler),
#                string or embed (C), bytes or incbin (GCC, Clang, ELF)
#   DIR          where the outputs go; two sets never share one
#
# The call sets <set>_OUTPUTS (the headers the sources include), <set>_CFLAGS
# (-I<set>_DIR), <set>_OBJECTS (the compiled pieces, for the link; empty
# without COMPILE) and <set>_FILES (everything the step and the fragment
# write, for a clean rule). The generated headers name the set
# (#define VORNIX_SET_<set> 1), so <set> is a C identifier.
#
# File names are quoted for the shell, so $ (written $$), &, ' and ( reach
# the step as they are. make splits every list at blanks, so a file name
# with a blank is two files to it, and it stops with "No rule to make
# target" for the first (or converts both, should they exist); names with
# *, ?, [, ], :, ;, %, \ or #, which make gives meanings of its own, are
# refused here.
#
# vornix-bitmaps is VORNIX_BITMAPS when given, else the one beside $(VORNIX)
# when that holds a /, else the one of this fragment's installation
# (<prefix>/bin), else the one on PATH.
#
# Fonts: give a font set its variables, then call vornix_font once for it:
#
#   sans_FONT = /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
#   sans_SIZE = 16
#   sans_FORMAT = gray4
#   $(call vornix_font,sans)
#
# It runs vornix-font (VORNIX_FONT, found as vornix-bitmaps is) into
# <set>_DIR, vornix_fonts/<set> by default, again when the font or a
# setting changes; the variables are the set's own alone: FONT, SIZE,
# RANGE, FORMAT, MISSING and GFX, vornix-font's options (see its manual
# page), and COMPILE (any value): the build compiles the glyph bitmaps and
# tables, under global names that start with PREFIX (default <set>_), and
# the sources include <PREFIX>font.h alone. It sets <set>_OUTPUTS
# (bitmap.inc and font.h, or <PREFIX>font.h, and with GFX its header),
# <set>_CFLAGS, <set>_OBJECTS (the compiled font, for the link; empty
# without COMPILE) and <set>_FILES as vornix_bitmaps does.

vornix_mk_dir := $(dir $(abspath $(lastword $(MAKEFILE_LIST))))
VORNIX ?= vornix
ifeq ($(origin VORNIX_BITMAPS),undefined)
  ifneq ($(findstring /,$(VORNIX)),)
    VORNIX_BITMAPS := $(dir $(VORNIX))vornix-bitmaps
  else ifneq ($(and $(filter %/share/vornix/,$(vornix_mk_dir)),$(wildcard $(vornix_mk_dir)../../bin/vornix-bitmaps)),)
    VORNIX_BITMAPS := $(abspath $(vornix_mk_dir)../../bin/vornix-bitmaps)
  else
    VORNIX_BITMAPS := vornix-bitmaps
  endif
endif

ifeq ($(origin VORNIX_FONT),undefined)
  VORNIX_FONT := $(patsubst %vornix-bitmaps,%vornix-font,$(VORNIX_BITMAPS))
endif

# A word quoted for the shell, a ' in it included.
vornix_quote = '$(subst ','\'',$(1))'
# <set>_<variable> when the Makefile or the command line gives it, else
# <variable>.
vornix_var = $(if $(filter undefined,$(origin $(1)_$(2))),$($(2)),$($(1)_$(2)))
# A file holding the words $(2), one a line, replaced only when they
# change, so that its time stamp says when they last did.
vornix_update = mkdir -p $(call vornix_quote,$(dir $(1))) && \
  printf '%s\n' $(2) > $(1).new && \
  { cmp -s $(1).new $(1) && rm -f $(1).new || mv -f $(1).new $(1); }
vornix_refused := * ? [ ] : ; % \ \#
vornix_sets :=
vornix_dirs :=

vornix_bitmaps = $(eval $(call vornix_set_rules,$(strip $(1))))

# The image options with a value: each variable and the option it gives,
# passed on as they are for the step to refuse a bad one.
vornix_image_options := FORMAT:format THRESHOLD:threshold BACKGROUND:background DITHER:dither \
  PALETTE_FORMAT:palette-format QUANTIZE:quantize PALETTE:palette COMPRESS:compress CROP:crop \
  ROTATE:rotate FLIP:flip RESIZE:resize FIT:fit TILE:tile TILE_FIRST:tile-first TILE_COUNT:tile-count
vornix_image_flags := INVERT:invert COMPRESS_ALWAYS:compress-always ORIENT:orient STRIPS:strips \
  FRAMES:frames
# The value of variable $(2) of set $(1), or of group $(1) ("<set>_<group>").
vornix_get_set = $(call vornix_var,$(1),$(2))
vornix_get_group = $($(1)_$(2))
# The image options of $(2) by the getter $(1), as the words of a command
# line (vornix_image_words) or as the lines of a list, each one word
# (vornix_image_lines): "--format rgb565".
vornix_option_name = --$(lastword $(subst :, ,$(1)))
vornix_option_var = $(firstword $(subst :, ,$(1)))
vornix_image_words = $(foreach o,$(vornix_image_flags),$(if $(call $(1),$(2),$(call \
  vornix_option_var,$(o))),$(call vornix_option_name,$(o)))) $(foreach o,$(vornix_image_options),$(if \
  $(call $(1),$(2),$(call vornix_option_var,$(o))),$(call vornix_option_name,$(o)) $(call \
  vornix_quote,$(call $(1),$(2),$(call vornix_option_var,$(o))))))
vornix_image_lines = $(foreach o,$(vornix_image_flags),$(if $(call $(1),$(2),$(call \
  vornix_option_var,$(o))),$(call vornix_option_name,$(o)))) $(foreach o,$(vornix_image_options),$(if \
  $(call $(1),$(2),$(call vornix_option_var,$(o))),$(call vornix_quote,$(call vornix_option_name,$(o)) \
  $(call $(1),$(2),$(call vornix_option_var,$(o))))))

# The rules of one set, $(1). Everything but the set's name is expanded when
# eval reads the rules, hence the $$.
define vornix_set_rules
vornix_goal := $$(.DEFAULT_GOAL)
$$(if $$(filter-out 1,$$(words $(1))),$$(error vornix_bitmaps: '$(1)' is no set name; give one word))
$$(if $$(filter $(1),$$(vornix_sets)),$$(error vornix_bitmaps: the set $(1) is defined twice))
vornix_$(1)_bitmaps := $$(call vornix_var,$(1),BITMAPS)
# The groups: each a --reset, the set's image options, the group's, then its
# files, in the list.
vornix_$(1)_group_files := $$(foreach g,$$($(1)_GROUPS),$$($(1)_$$(g)_BITMAPS))
vornix_$(1)_group_lines := $$(foreach g,$$($(1)_GROUPS),$$(if $$($(1)_$$(g)_BITMAPS),,$$(error \
  vornix_bitmaps: no bitmaps for the group $$(g) of the set $(1); give $(1)_$$(g)_BITMAPS)) --reset \
  $$(call vornix_image_lines,vornix_get_set,$(1)) $$(call vornix_image_lines,vornix_get_group,$(1)_$$(g)) \
  $$(foreach n,$$($(1)_$$(g)_NAMES),$$(call vornix_quote,--name $$(n))) $$(foreach \
  f,$$($(1)_$$(g)_BITMAPS),$$(call vornix_quote,$$(f))))
$$(if $$(vornix_$(1)_bitmaps)$$(vornix_$(1)_group_files),,$$(error vornix_bitmaps: no bitmaps for \
  the set $(1); give $(1)_BITMAPS))
$$(foreach c,$$(vornix_refused),$$(if $$(findstring $$(c),$$(vornix_$(1)_bitmaps) \
  $$(vornix_$(1)_group_files)),$$(error BITMAPS of $(1) holds '$$(c)', which make cannot carry in a \
  file name; rename the file)))
vornix_$(1)_dir := $$(patsubst %/,%,$$(or $$($(1)_DIR),vornix_bitmaps/$(1)))
$$(if $$(filter $$(abspath $$(vornix_$(1)_dir)),$$(vornix_dirs)),$$(error vornix_bitmaps: \
  the set $(1) has the directory $$(vornix_$(1)_dir) of another set; give $(1)_DIR))
vornix_sets += $(1)
vornix_dirs += $$(abspath $$(vornix_$(1)_dir))
vornix_$(1)_names := $$(call vornix_var,$(1),NAMES)
vornix_$(1)_target_headers := $$(sort $$(foreach t,$$(call vornix_var,$(1),TARGETS),$$(vornix_$(1)_dir)/bitmap_$$(patsubst \
  words-swapped,words,$$(t)).h))
vornix_$(1)_source_dirs := $$(sort $$(filter-out $$(abspath $$(vornix_$(1)_dir)),$$(abspath \
  $$(or $$(call vornix_var,$(1),SOURCE_DIRS),. $$(dir $$(call vornix_var,$(1),SOURCES))))))
vornix_$(1)_options := $$(strip \
  $$(foreach n,$$(vornix_$(1)_names),--name $$(call vornix_quote,$$(n))) \
  $$(foreach r,$$(call vornix_var,$(1),RENAME),--rename $$(call vornix_quote,$$(r))) \
  $$(call vornix_image_words,vornix_get_set,$(1)) \
  $$(foreach t,$$(call vornix_var,$(1),TARGETS),--target $$(call vornix_quote,$$(t))))

ifeq ($$(call vornix_var,$(1),COMPILE),)
$(1)_OUTPUTS := $$(vornix_$(1)_dir)/bitmap.inc $$(vornix_$(1)_dir)/bitmap_names.h \
  $$(vornix_$(1)_target_headers)
$(1)_OBJECTS :=
vornix_$(1)_outputs := $$($(1)_OUTPUTS)
else
vornix_$(1)_piece_size := $$(call vornix_var,$(1),PIECE_SIZE)
$$(if $$(vornix_$(1)_piece_size),$$(if $$(shell expr '$$(vornix_$(1)_piece_size)' : '[1-9][0-9]*$$$$' \
  > /dev/null && echo ok),,$$(error PIECE_SIZE of $(1) is '$$(vornix_$(1)_piece_size)'; give the \
  number of bitmaps in a piece, 1 or more)))
$$(if $$(vornix_$(1)_piece_size),$$(if $$(strip $$(foreach v,TILE STRIPS FRAMES,$$(call vornix_var,$(1),$$(v)) \
  $$(foreach g,$$($(1)_GROUPS),$$($(1)_$$(g)_$$(v))))),$$(error PIECE_SIZE of $(1) counts the bitmaps \
  when make reads the Makefile, and TILE, STRIPS or FRAMES cut an image into as many as it holds; \
  leave PIECE_SIZE out, and the step shares the data among the pieces whatever their number)))
vornix_$(1)_prefix := $$(if $$(filter undefined,$$(origin $(1)_PREFIX)),$(1)_,$$($(1)_PREFIX))
# With PIECE_SIZE, pieces of that many bitmaps; else the step shares the
# data among pieces of about 256 KiB, evenly among them all once the data
# outgrows them: one for every 8 bitmaps, room for each at 32 KiB, and
# never more than 64 (as vornix_add_bitmaps(... COMPILE) has them).
vornix_$(1)_pieces := $$(shell awk 'BEGIN { n = $$(words $$(vornix_$(1)_bitmaps) $$(vornix_$(1)_group_files)); \
  p = "$$(vornix_$(1)_piece_size)" == "" ? (n > 512 ? 64 : int((n + 7) / 8)) : int((n + $$(or \
  $$(vornix_$(1)_piece_size),1) - 1) / $$(or $$(vornix_$(1)_piece_size),1)); \
  for (k = 0; k < p; k++) print "piece" k }')
vornix_$(1)_options += $$(if $$(vornix_$(1)_piece_size),--piece-size $$(vornix_$(1)_piece_size),--piece-bytes \
  262144) --pieces $$(words $$(vornix_$(1)_pieces)) \
  $$(if $$(vornix_$(1)_prefix),--prefix $$(call vornix_quote,$$(vornix_$(1)_prefix))) \
  $$(if $$(call vornix_var,$(1),ALIGN),--align $$(call vornix_quote,$$(call vornix_var,$(1),ALIGN))) \
  $$(if $$(call vornix_var,$(1),SECTION),--section $$(call vornix_quote,$$(call vornix_var,$(1),SECTION))) \
  $$(if $$(call vornix_var,$(1),ARRAY_ATTRIBUTE),--array-attribute $$(call vornix_quote,$$(call \
  vornix_var,$(1),ARRAY_ATTRIBUTE))) \
  $$(if $$(call vornix_var,$(1),ARRAY_FORM),--array-form $$(call vornix_quote,$$(call \
  vornix_var,$(1),ARRAY_FORM)))
$(1)_OUTPUTS := $$(vornix_$(1)_dir)/bitmap_arrays.h $$(vornix_$(1)_target_headers)
$(1)_OBJECTS := $$(patsubst %,$$(vornix_$(1)_dir)/%.o,$$(vornix_$(1)_pieces))
vornix_$(1)_outputs := $$($(1)_OUTPUTS) $$(patsubst %,$$(vornix_$(1)_dir)/%.c,$$(vornix_$(1)_pieces)) \
  $$(patsubst %,$$(vornix_$(1)_dir)/%.inc,$$(vornix_$(1)_pieces))

$$(vornix_$(1)_dir)/piece%.o: $$(vornix_$(1)_dir)/piece%.c $$(vornix_$(1)_dir)/piece%.inc
	$$(CC) $$(CPPFLAGS) $$(CFLAGS) -c -o $$(call vornix_quote,$$@) $$(call vornix_quote,$$<)
endif
$(1)_CFLAGS := -I$$(call vornix_quote,$$(vornix_$(1)_dir))
$(1)_FILES := $$(vornix_$(1)_outputs) $$($(1)_OBJECTS) $$(addprefix $$(vornix_$(1)_dir)/,bitmaps.list \
  options.list bitmaps.stamp)

# The list and the options, written when make reads the Makefile and
# replaced only when they change, so that reordering, dropping or renaming
# a bitmap, or a new option, converts again. The same shell looks for a
# stray bitmap.inc, bitmap_names.h or bitmap_arrays.h in the source
# directories, as the step's --check-shadow does: at every run of make,
# since one may appear at any time, and without a process of its own, so
# that a build with nothing to do stays as cheap as it was.
$$(shell $$(call vornix_update,$$(vornix_$(1)_dir)/bitmaps.list,$$(foreach \
  f,$$(vornix_$(1)_bitmaps),$$(call vornix_quote,$$(f))) $$(vornix_$(1)_group_lines)))
vornix_$(1)_strays := $$(shell $$(call vornix_update,$$(vornix_$(1)_dir)/options.list,$$(vornix_$(1)_options)) \
  && for dir in $$(foreach d,$$(vornix_$(1)_source_dirs),$$(call vornix_quote,$$(d))); do \
    for file in bitmap.inc bitmap_names.h bitmap_arrays.h; do \
      [ ! -e "$$$$dir/$$$$file" ] || printf '%s\n' "$$$$dir/$$$$file"; done; done)
$$(if $$(vornix_$(1)_strays),$$(error vornix.mk: $$(vornix_$(1)_strays) is in a directory of the \
  sources of $(1), where #include finds it before the one the build makes; remove it))

vornix_$(1)_step = $$(call vornix_quote,$$(VORNIX_BITMAPS)) \
  -o $$(call vornix_quote,$$(vornix_$(1)_dir)) --set $(1) $$(vornix_$(1)_options) \
  --list $$(call vornix_quote,$$(vornix_$(1)_dir)/bitmaps.list)

# The outputs keep their time stamps when they stay the same, so that
# touching a bitmap compiles nothing again; the stamp, which the step
# touches, tells make that it has run.
$$(vornix_$(1)_dir)/bitmaps.stamp: $$(vornix_$(1)_bitmaps) $$(vornix_$(1)_group_files) \
    $$(call vornix_var,$(1),PALETTE) $$(foreach g,$$($(1)_GROUPS),$$($(1)_$$(g)_PALETTE)) \
    $$(vornix_$(1)_dir)/bitmaps.list $$(vornix_$(1)_dir)/options.list
	$$(vornix_$(1)_step) --stamp $$(call vornix_quote,$$@)
$$(vornix_$(1)_outputs): $$(vornix_$(1)_dir)/bitmaps.stamp
	@test -f $$(call vornix_quote,$$@) || $$(vornix_$(1)_step)
# The Makefile's first target stays its default goal.
.DEFAULT_GOAL := $$(vornix_goal)
endef

vornix_font = $(eval $(call vornix_font_rules,$(strip $(1))))

define vornix_font_rules
vornix_goal := $$(.DEFAULT_GOAL)
$$(if $$(filter-out 1,$$(words $(1))),$$(error vornix_font: '$(1)' is no set name; give one word))
$$(if $$(filter $(1),$$(vornix_sets)),$$(error vornix_font: the set $(1) is defined twice))
$$(if $$(filter-out 1,$$(words $$($(1)_FONT))),$$(error vornix_font: give $(1)_FONT, one font file))
$$(foreach c,$$(vornix_refused),$$(if $$(findstring $$(c),$$($(1)_FONT)),$$(error \
  FONT of $(1) holds '$$(c)', which make cannot carry in a file name; rename the file)))
vornix_$(1)_dir := $$(patsubst %/,%,$$(or $$($(1)_DIR),vornix_fonts/$(1)))
$$(if $$(filter $$(abspath $$(vornix_$(1)_dir)),$$(vornix_dirs)),$$(error vornix_font: \
  the set $(1) has the directory $$(vornix_$(1)_dir) of another set; give $(1)_DIR))
vornix_sets += $(1)
vornix_dirs += $$(abspath $$(vornix_$(1)_dir))
vornix_$(1)_options := $$(strip \
  $$(foreach o,SIZE FORMAT MISSING GFX,$$(if $$($(1)_$$(o)),--$$(shell echo $$(o) | tr A-Z a-z) \
    $$(call vornix_quote,$$($(1)_$$(o))))) \
  $$(foreach r,$$($(1)_RANGE),--range $$(call vornix_quote,$$(r))))
vornix_$(1)_gfx := $$(if $$($(1)_GFX),$$(vornix_$(1)_dir)/$$($(1)_GFX).h)
ifeq ($$($(1)_COMPILE),)
$(1)_OUTPUTS := $$(vornix_$(1)_dir)/bitmap.inc $$(vornix_$(1)_dir)/font.h $$(vornix_$(1)_gfx)
$(1)_OBJECTS :=
vornix_$(1)_outputs := $$($(1)_OUTPUTS)
else
vornix_$(1)_prefix := $$(if $$(filter undefined,$$(origin $(1)_PREFIX)),$(1)_,$$($(1)_PREFIX))
vornix_$(1)_options += --compile $$(call vornix_quote,$$(vornix_$(1)_prefix))
vornix_$(1)_name := $$(vornix_$(1)_dir)/$$(vornix_$(1)_prefix)font
$(1)_OUTPUTS := $$(vornix_$(1)_name).h $$(vornix_$(1)_gfx)
$(1)_OBJECTS := $$(vornix_$(1)_name).o
vornix_$(1)_outputs := $$($(1)_OUTPUTS) $$(vornix_$(1)_name).inc $$(vornix_$(1)_name).c

$$(vornix_$(1)_name).o: $$(vornix_$(1)_name).c $$(vornix_$(1)_name).inc $$(vornix_$(1)_name).h
	$$(CC) $$(CPPFLAGS) $$(CFLAGS) -c -o $$(call vornix_quote,$$@) $$(call vornix_quote,$$<)
endif
$(1)_CFLAGS := -I$$(call vornix_quote,$$(vornix_$(1)_dir))
$(1)_FILES := $$(vornix_$(1)_outputs) $$($(1)_OBJECTS) $$(addprefix $$(vornix_$(1)_dir)/,options.list \
  font.stamp)
$$(shell $$(call vornix_update,$$(vornix_$(1)_dir)/options.list,$$(vornix_$(1)_options)))
vornix_$(1)_run = $$(call vornix_quote,$$(VORNIX_FONT)) $$(call vornix_quote,$$($(1)_FONT)) \
  $$(vornix_$(1)_options) $$(call vornix_quote,$$(vornix_$(1)_dir))
$$(vornix_$(1)_dir)/font.stamp: $$($(1)_FONT) $$(vornix_$(1)_dir)/options.list
	$$(vornix_$(1)_run) && touch $$(call vornix_quote,$$@)
$$(vornix_$(1)_outputs): $$(vornix_$(1)_dir)/font.stamp
	@test -f $$(call vornix_quote,$$@) || $$(vornix_$(1)_run)
.DEFAULT_GOAL := $$(vornix_goal)
endef

# A failed step leaves no half-written target behind.
.DELETE_ON_ERROR:
