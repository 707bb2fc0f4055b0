-- Makes an Ardour session of one MIDI track with the instrument's LV2 on it, puts the groove
-- into a MIDI region on the track and exports the session as a 32-bit float WAV file.
-- usage: ardourN-lua export_groove.lua GROOVE.txt SESSION_FOLDER OUT.wav
-- GROOVE.txt, as the groove check writes it:
--   uri URI                    the plug-in to load
--   rate HZ                    the session's sample rate
--   frames N                   how much to export, from the session's start
--   note TICK LENGTH CHANNEL NOTE VELOCITY   one line a note, ticks at 960 a beat, 120 bpm
-- The export format comes from the preset whose id is in EXPORT_PRESET. Prints the
-- session's cycle length and output latency on the line "cycle N latency L", for the check.

local groove_file, session_folder, out_file = arg[1], arg[2], arg[3]

local function fail (message)
	io.stderr:write ("FAIL: " .. message .. "\n")
	os.exit (1)
end

if not out_file then fail ("usage: export_groove.lua GROOVE.txt SESSION_FOLDER OUT.wav") end

local groove = { notes = {} }
for line in io.lines (groove_file) do
	local key, rest = line:match ("^(%S+)%s+(.*)$")
	if key == "note" then
		local tick, length, channel, note, velocity = rest:match ("^(%d+) (%d+) (%d+) (%d+) (%d+)$")
		table.insert (groove.notes, { tonumber (tick), tonumber (length), tonumber (channel), tonumber (note), tonumber (velocity) })
	elseif key then
		groove[key] = rest
	end
end

local rate, frames = tonumber (groove.rate), tonumber (groove.frames)
if not (groove.uri and rate and frames and #groove.notes > 0) then fail ("no uri, rate, frames or notes in " .. groove_file) end

local session = create_session (session_folder, "groove", rate)
if not session then fail ("Ardour could not create a session in " .. session_folder) end

-- The groove's ticks are the session's beats only at the default tempo.
local tempo = Temporal.TempoMap.read ():tempo_at (Temporal.timepos_t (0))
if tempo:note_types_per_minute () ~= 120 or tempo:note_type () ~= 4 then fail ("the session's tempo is not 120 crotchets a minute") end

local plugin = ARDOUR.LuaAPI.new_plugin_info (groove.uri, ARDOUR.PluginType.LV2)
if plugin:isnil () then fail ("Ardour found no LV2 plug-in " .. groove.uri .. " (LV2_PATH is " .. tostring (os.getenv ("LV2_PATH")) .. ")") end

local midi, audio = ARDOUR.DataType ("midi"), ARDOUR.DataType ("audio")
local tracks = Session:new_midi_track (ARDOUR.ChanCount (midi, 1), ARDOUR.ChanCount (audio, 2), true, plugin, nil, nil, 1, "Drums",
                                       ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
if tracks:size () ~= 1 or tracks:front ():the_instrument ():isnil () then fail ("Ardour made no MIDI track with the plug-in on it") end
local track = tracks:front ()

-- Lua has no call that makes a MIDI region; bouncing the empty track over the export's range
-- makes an empty one, which takes the notes.
local region = track:bounce_range (0, frames, ARDOUR.InterThreadInfo (), track:nth_processor (0), false, "groove", false)
if region:isnil () or region:to_midiregion ():isnil () then fail ("bouncing the empty track made no MIDI region") end

local model = region:to_midiregion ():midi_source (0):model ()
local command = model:new_note_diff_command ("groove")
local per_tick = Temporal.ticks_per_beat / 960
for _, n in ipairs (groove.notes) do
	local tick, length, channel, note, velocity = table.unpack (n)
	command:add (ARDOUR.LuaAPI.new_noteptr (channel - 1, Temporal.Beats (tick // 960, (tick % 960) * per_tick),
	                                        Temporal.Beats (length // 960, (length % 960) * per_tick), note, velocity))
end
model:apply_command (Session, command)
track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)

local notes_in_region = 0
for _ in ARDOUR.LuaAPI.note_list (model):iter () do notes_in_region = notes_in_region + 1 end
if notes_in_region ~= #groove.notes then fail (string.format ("the region holds %d notes, the groove %d", notes_in_region, #groove.notes)) end

-- Ardour makes up for the outputs' latency in its process thread, a cycle or so after the track
-- is added; a track that is not yet compensated plays its region that much late into the export.
local cycles = 0
while track:playback_latency (false) ~= Session:worst_output_latency () do
	if cycles == 100 then fail (string.format ("the track's playback latency stayed at %d, not the outputs' %d", track:playback_latency (false), Session:worst_output_latency ())) end
	ARDOUR.LuaAPI.wait_for_process_callback (1, 1000)
	cycles = cycles + 1
end

local export = Session:simple_export ()
local folder, name = out_file:match ("^(.*)/([^/]+)%.wav$")
export:set_folder (folder)
export:set_name (name)
export:set_range (0, frames)
if not export:set_preset (os.getenv ("EXPORT_PRESET")) then fail ("Ardour has no export preset " .. tostring (os.getenv ("EXPORT_PRESET"))) end
if not export:check_outputs () then fail ("the session has no outputs to export") end
if not export:run_export () then fail ("the export failed") end

print (string.format ("Ardour session at %d Hz: %d notes in a region on a MIDI track into %s, %d frames exported, after %d cycles waiting for the track's latency",
                      Session:nominal_sample_rate (), notes_in_region, tracks:front ():the_instrument ():display_name (), frames, cycles))
print (string.format ("cycle %d latency %d", Session:get_block_size (), Session:worst_output_latency ()))
