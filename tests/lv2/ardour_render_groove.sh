#!/usr/bin/env bash
# Renders a groove through the LV2 bundle in a headless Ardour session (ardour_export_groove.lua,
# beside this script), exporting a 32-bit float WAV file. Needs only bash and Ardour's Lua
# interpreter (ardour7-lua on Debian 12, ardour8-lua on Debian 13), so it runs in a Debian root too.
# Prints Ardour's cycle and latency as "cycle N latency L", as the check wants them.
# usage: ardour_render_groove.sh LV2_FOLDER GROOVE.txt OUT.wav [ARDOUR_LUA]
set -euo pipefail

usage="usage: ardour_render_groove.sh LV2_FOLDER GROOVE.txt OUT.wav [ARDOUR_LUA]"
lv2_folder=$(realpath "${1:?$usage}")
groove=$(realpath "${2:?$usage}")
out=$(realpath "${3:?$usage}")
# The newest Ardour installed, unless one is named.
ardour_lua=${4:-$(ls /usr/bin/ardour[0-9]*-lua 2>/dev/null | sort -V | tail -n 1)}
script="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/ardour_export_groove.lua"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[[ -x $ardour_lua ]] || fail "no Ardour Lua interpreter (ardour7-lua comes with the ardour package)"
[[ -f $lv2_folder/Quintarelo.lv2/manifest.ttl ]] || fail "no Quintarelo.lv2 bundle in $lv2_folder"

# Ardour keeps its configuration, caches and plug-in state under the user's folders.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache XDG_DATA_HOME=$scratch/data
export LV2_PATH=$lv2_folder

# An export preset of the user's own: 32-bit float WAV at the session's rate, no dither, no
# normalising, no silence trimmed or added, no tags. Ardour reads presets from its configuration
# folder, named after the program (ardour7, ardour8).
export_folder=$XDG_CONFIG_HOME/$(basename "$ardour_lua" -lua)/export
mkdir -p "$export_folder"
cat >"$export_folder/quintarelo-float.format" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Quintarelo float WAV" id="5d0f6a2e-2b1c-4c57-9a53-3f1d6c1e7a01" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start>
        <Trim enabled="false"/>
        <Add enabled="false">
          <Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/>
        </Add>
      </Start>
      <End>
        <Trim enabled="false"/>
        <Add enabled="false">
          <Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/>
        </Add>
      </End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
EOF
cat >"$export_folder/quintarelo-float.preset" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="5d0f6a2e-2b1c-4c57-9a53-3f1d6c1e7a02" name="Quintarelo float WAV">
  <ExportFormat id="5d0f6a2e-2b1c-4c57-9a53-3f1d6c1e7a01"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
EOF
export EXPORT_PRESET=5d0f6a2e-2b1c-4c57-9a53-3f1d6c1e7a02

rm -f "$out"
started=$(date +%s%N)

# Ardour 8 aborts now and then on its way through ("FATAL: exception not rethrown"); the same
# session made again goes through.
for attempt in 1 2 3; do
    rm -rf "$scratch/session"
    status=0
    output=$("$ardour_lua" "$script" "$groove" "$scratch/session" "$out" 2>&1) || status=$?

    if [[ $status -eq 0 ]] || ! grep -q "exception not rethrown" <<<"$output"; then
        break
    fi

    echo "$(basename "$ardour_lua") aborted (exception not rethrown) on attempt $attempt; again"
done

echo "$output"
[[ $status -eq 0 ]] || fail "$(basename "$ardour_lua") exited with status $status"
[[ -f $out ]] || fail "Ardour exported no $out"
echo "$("$ardour_lua" --version 2>&1 | head -n 1) made and exported the session in $(( ($(date +%s%N) - started) / 1000000 )) ms"
