#!/usr/bin/env bash
# scripts/check-includes on one-file trees: each case puts one include at line 2 of one file
# and expects the check to pass, or to fail naming that file and line.
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# file | include line | expected (ok or fail) | what the fault names (file:2 unless given)
cases=(
  "src/riding/a.cpp|#include <SDL2/SDL.h>|fail"
  "src/platform/window/a.cpp|#include <SDL2/SDL.h>|ok"
  "src/level/a.cpp|#include FT_FREETYPE_H|fail"
  "src/world/a.h|  #  include <epoxy/gl.h>|fail"
  "src/playerdata/a.cpp|#include <sqlite3.h>|fail"
  "src/scenes/a.cpp|#include <btBulletDynamicsCommon.h>|fail"
  "src/app/a.cpp|#include <AL/alc.h>|fail"
  "src/riding/a.cpp|#include <vector>|ok"
  "src/platform/core/a.cpp|#include \"riding/x.h\"|fail"
  "src/platform/core/a.cpp|#include \"scenes/x.h\"|fail"
  "src/platform/core/a.cpp|#include \"app/x.h\"|fail"
  "src/platform/core/a.cpp|#include \"platform/physics/x.h\"|ok"
  "src/riding/a.cpp|#include \"level/x.h\"|fail"
  "src/riding/a.cpp|#include \"../level/x.h\"|fail"
  "src/riding/a.cpp|#include \"world/x.h\"|fail"
  "src/riding/a.cpp|#include \"playerdata/x.h\"|ok"
  "src/riding/a.cpp|#include \"x.h\"|ok"
  "src/level/a.cpp|#include \"riding/x.h\"|ok"
  "src/menus/a.cpp|#include \"online/x.h\"|fail"
  "src/menus/a.cpp|#include \"level/x.h\"|ok"
  "src/playerdata/a.h|#include \"app/x.h\"|fail"
  "src/world/a.h|#include \"scenes/x.h\"|fail"
  "src/scenes/a.cpp|#include \"app/x.h\"|fail"
  "src/scenes/a.cpp|#include \"level/x.h\"|ok"
  "src/garden/a.cpp|#include <vector>|fail|src/garden"
  "bench/bench_physics.cpp|#include <BulletCollision/CollisionShapes/btBoxShape.h>|ok"
  "bench/bench_physics.cpp|#include <sqlite3.h>|fail"
  "bench/bench_render.cpp|#include <btBulletDynamicsCommon.h>|fail"
  "tests/platform_prefs/a_test.cpp|#include <sqlite3.h>|ok"
  "tests/riding/a_test.cpp|#include <AL/al.h>|fail"
  "tests/riding/a_test.cpp|#include \"scenes/x.h\"|ok"
  "protocol/a.h|#include <enet/enet.h>|fail"
  "src/riding/a.cpp|#include \"platform/core/engine_internals.h\"|fail"
  "src/scenes/a.cpp|#include \"platform/core/engine_internals.h\"|ok"
  "src/platform/render/a.cpp|#include \"platform/core/engine_internals.h\"|ok"
  "src/level/a.cpp|#include \"platform/physics/bullet_world.h\"|fail"
  "src/platform/render/a.cpp|#include \"platform/physics/bullet_world.h\"|fail"
  "src/platform/physics/a.cpp|#include \"platform/physics/bullet_world.h\"|ok"
  "tests/platform_physics/a_test.cpp|#include \"platform/physics/bullet_world.h\"|ok"
  "services/a.cpp|#include <enet/enet.h>|ok"
  "tests/services/a_test.cpp|#include <sqlite3.h>|ok"
)

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r file include expected names <<<"$c"
  names="${names:-$file:2}"
  root="$work/case"
  rm -rf "$root"
  mkdir -p "$root/src/platform/core" "$root/src/platform/physics" "$(dirname "$root/$file")"
  # A header that wraps a library, as the physics module's Bullet side does.
  printf '#pragma once\n#include <btBulletDynamicsCommon.h>\n' >"$root/src/platform/physics/bullet_world.h"
  printf '// a file of the case\n%s\n' "$include" >"$root/$file"
  out="$("$check" "$root" 2>&1)"
  status=$?
  if [ "$expected" = ok ] && [ $status -ne 0 ]; then
    echo "FAIL: $file: '$include' should pass; got status $status: $out"
    failed=1
  elif [ "$expected" = fail ] && { [ $status -ne 1 ] || ! grep -qF "$names: " <<<"$out"; }; then
    echo "FAIL: $file: '$include' should fail naming $names; got status $status: $out"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "all ${#cases[@]} cases as expected"
exit $failed
