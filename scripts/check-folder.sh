#!/usr/bin/env bash
# Says in one line why the build cannot run in the working folder (the clone's), or nothing when it
# can. CMake and Ninja take a path of almost any characters (blanks, quotes, $(...), backquotes,
# tabs), but not these: CMake reads a backslash as a folder delimiter, ; as the end of a list item,
# a $ before a brace as a variable, and writes " [ ] and line breaks where it then cannot read them
# back; Ninja reads | as the end of a list of files. A build there would stop half-way through its
# configuration with a message about something else, so the Makefile asks first.
set -euo pipefail

# The folder as the shell names it (through a link, when the clone was entered through one) and as
# the system does; $(...) drops trailing line breaks, so each ends with a mark that is then cut.
logical=$(pwd -L; printf x)
physical=$(pwd -P; printf x)
logical=${logical%$'\n'x}
physical=${physical%$'\n'x}

for folder in "$logical" "$physical"; do
  what=
  case $folder in
    *\"*) what='a double quote (")' ;;
    *\\*) what='a backslash (\)' ;;
    *\;*) what='a semicolon (;)' ;;
    *[[]* | *[]]*) what='a square bracket ([ or ])' ;;
    *\|*) what='a vertical bar (|)' ;;
    *$'\n'*) what='a line break' ;;
    *$'\r'*) what='a carriage return' ;;
  esac
  if [ -z "$what" ] && [[ $folder =~ \$[A-Za-z0-9/_.+-]*\{ ]]; then
    what="a \$ before a brace (${BASH_REMATCH[0]})"
  fi
  if [ -n "$what" ]; then
    printf 'the folder %q holds %s, which CMake or Ninja cannot take in a path: the build runs in a folder' \
      "$folder" "$what"
    printf ' whose name holds no double quote, backslash, semicolon, square bracket, vertical bar, line break'
    printf ' or carriage return, and no $ before a brace (as in ${x} or $ENV{x})\n'
    exit 0
  fi
done
