"""Prints the folder, relative to an install prefix, that this interpreter
imports packages from for that prefix: package_dir.py PREFIX.

Debian's interpreter reads /usr/lib/python3/dist-packages and
/usr/local/lib/python3.X/dist-packages; others read the site-packages folder
of their install scheme. The user's own prefix (~/.local) has its own
folder."""
import os
import site
import sys
import sysconfig


def package_dir(prefix: str) -> str:
    prefix = os.path.normpath(prefix)
    schemes = sysconfig.get_scheme_names()
    base = prefix
    if os.path.realpath(prefix) == os.path.realpath(site.getuserbase()):
        scheme = "posix_user"
    elif prefix == "/usr" and "deb_system" in schemes:
        scheme = "deb_system"
    elif prefix == "/usr/local" and "posix_local" in schemes:
        # This scheme adds "local" to its base itself.
        scheme, base = "posix_local", "/usr"
    else:
        scheme = "posix_prefix"
    path = sysconfig.get_path("platlib", scheme, vars={"base": base, "platbase": base, "userbase": prefix})
    return os.path.relpath(path, prefix)


if __name__ == "__main__":
    print(package_dir(sys.argv[1]))
