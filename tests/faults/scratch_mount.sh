#!/bin/sh
# Small filesystems for the fault tests, mapped as a drive of the Wine prefix: a tmpfs of a
# given size, or a read-only view of a folder. Run from inside Wine (the test starts it
# as a Unix program); the last line it writes to the status file tells the test what
# happened: "ok <mount point>" or "refused <reason>".
#   scratch_mount.sh tmpfs    <status> <drive> <size>
#   scratch_mount.sh readonly <status> <drive> <unix source folder>
#   scratch_mount.sh unmount  <status> <drive>
#   scratch_mount.sh sweep    (every mount this script left in the prefix)
set -u
command=$1
devices="$WINEPREFIX/dosdevices"

report() { printf '%s\n' "$1" > "$status.part" && mv "$status.part" "$status"; }

# A mount point is ours when the drive's link points at /tmp/setup-faults.*.
unmount_drive() {
  link="$devices/$1:"
  target=$(readlink "$link" 2>/dev/null) || return 0
  case "$target" in /tmp/setup-faults.*) ;; *) return 0 ;; esac
  rm -f "$link"
  # A Wine process that still maps a file keeps the mount busy: detach it lazily then.
  umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null
  rmdir "$target" 2>/dev/null
  return 0
}

refuse() { rmdir "$point" 2>/dev/null; report "refused $1"; exit 0; }

case "$command" in
  tmpfs|readonly)
    status=$2 drive=$3 what=$4
    unmount_drive "$drive"
    point=$(mktemp -d /tmp/setup-faults.XXXXXX) || { report "refused no temporary folder"; exit 0; }
    if [ "$command" = tmpfs ]; then
      out=$(mount -t tmpfs -o "size=$what" tmpfs "$point" 2>&1) || refuse "mount: $out"
    else
      out=$(mount --bind "$what" "$point" 2>&1) || refuse "mount: $out"
      out=$(mount -o remount,bind,ro "$point" 2>&1) || { umount "$point"; refuse "remount: $out"; }
    fi
    ln -sfn "$point" "$devices/$drive:" || { umount "$point"; refuse "no drive link"; }
    report "ok $point"
    ;;
  unmount)
    status=$2
    unmount_drive "$3"
    report "ok"
    ;;
  sweep)
    for link in "$devices"/?:; do
      [ -L "$link" ] || continue
      drive=$(basename "$link" :)
      unmount_drive "$drive"
    done
    ;;
esac
