# Finds the clipboard servers (xclip, xsel, wl-copy, and the process fuzeki
# leaves to serve the X11 clipboard) a script has started.
# Sourced by the scripts that start fuzeki on a private display; they put a
# mark into the environment of everything they start, and fuzeki passes its
# environment on to the servers it leaves behind.

# Prints the process ids of the clipboard servers whose environment holds the
# variable assignment $1 (NAME=VALUE).
marked_clipboard_servers() {
  local mark=$1 dir
  for dir in /proc/[0-9]*; do
    case $(cat "$dir/comm" 2>/dev/null) in
      xclip | xsel | wl-copy | fuzeki) ;;
      *) continue ;;
    esac
    # The error redirection comes first: a process that has just gone makes
    # the input redirection itself fail.
    if tr '\0' '\n' 2>/dev/null <"$dir/environ" | grep -qxF "$mark"; then
      echo "${dir#/proc/}"
    fi
  done
}
