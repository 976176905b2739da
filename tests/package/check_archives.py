"""Opens every package the package tests left behind with python's zipfile and with
unzip -t, and checks its XML entries with xmllint: a package must be a standard zip
for any reader, not only for minizip, and its documents well-formed XML."""
import pathlib
import subprocess
import sys
import zipfile

root = pathlib.Path(sys.argv[1])
packages = sorted(root.rglob("*.qpk"))
if not packages:
    sys.exit(f"no packages under {root}")
failed = 0
for package in packages:
    if not zipfile.is_zipfile(package):
        # Left from a failed-build test, e.g. a folder named like a package.
        if package.is_file():
            print(f"not a zip: {package}")
            failed += 1
        continue
    with zipfile.ZipFile(package) as archive:
        bad = archive.testzip()
        if bad is not None:
            print(f"{package}: damaged entry {bad}")
            failed += 1
        for info in archive.infolist():
            if info.is_dir() or info.compress_type != zipfile.ZIP_DEFLATED:
                print(f"{package}: {info.filename} is a folder or not deflated")
                failed += 1
            if info.filename.endswith(".xml"):
                lint = subprocess.run(["xmllint", "--noout", "-"], input=archive.read(info),
                                      capture_output=True)
                if lint.returncode != 0:
                    print(f"{package}: {info.filename} is not well-formed:\n{lint.stderr.decode(errors='replace')}")
                    failed += 1
    result = subprocess.run(["unzip", "-tqq", str(package)], capture_output=True, text=True)
    if result.returncode != 0:
        print(f"{package}: unzip -t says\n{result.stdout}{result.stderr}")
        failed += 1
print(f"{len(packages)} packages checked, {failed} problems")
sys.exit(1 if failed else 0)
