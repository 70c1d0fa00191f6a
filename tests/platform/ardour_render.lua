-- Run by ardour_render.sh inside Ardour's headless Lua session interpreter.
-- Arguments: <plug-in folder> <plug-in file> <session folder> [session]
-- Loads the Linux VST2 module found in the folder into a MIDI track of a new
-- session on the dummy audio backend, prints its parameters, plays a few
-- notes into it and records its first two outputs on an audio track.
-- Prints FOUND, INSTANCE, PARAM and PARAMS lines, one TAKE line per recorded
-- file, and RENDER DONE at the end. With "session" as a fourth argument it
-- only saves the session with the track and prints SESSION DONE.
local plugin_dir, plugin_file, session_dir, only_session = arg[1], arg[2], arg[3], arg[4] == "session"
assert(plugin_dir and plugin_file and session_dir, "usage: ardour_render.lua <plugin dir> <plugin file> <session dir>")

-- Only the folder of the module under test is searched; the scanner has
-- written its cache entry before.
ARDOUR.config():set_plugin_path_lxvst(plugin_dir)
assert(not AudioEngine:set_backend("None (Dummy)", "", ""):isnil(), "no dummy backend")
assert(AudioEngine:start(false) == 0, "audio engine did not start")

local info
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.LXVST then
    print(string.format("FOUND %s | %s | %s", p.name, p.unique_id, p.path))
    if p.path == plugin_file then info = p end
  end
end
assert(info, "the host did not find " .. plugin_file)

-- The host's auto-connect thread races the new track's own port setup and
-- now and then registers a port twice, which aborts the host (1 run in 60
-- with any plug-in); the script connects what it records by hand anyway.
ARDOUR.config():set_output_auto_connect(ARDOUR.AutoConnectOption.ManualConnect)
ARDOUR.config():set_input_auto_connect(ARDOUR.AutoConnectOption.ManualConnect)
create_session(session_dir, "render", 48000)
assert(Session, "no session")

local function only(list)
  local one
  for t in list:iter() do one = t end
  return one
end

-- Strict I/O keeps the track at the plug-in's first two outputs. Without it
-- a track with more than two outputs gets a surround panner that sends the
-- first pair to other outputs, and the take on outputs 1-2 is silent.
local synth = only(Session:new_midi_track(
  ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
  true, info, nil, nil, 1, "synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false))
assert(synth, "no MIDI track")
local insert = synth:the_instrument():to_insert()
assert(not insert:isnil(), "the plug-in was not instantiated on the track")
local plugin = insert:plugin(0)
print(string.format("INSTANCE %s | %s | outputs %d", plugin:name(), plugin:unique_id(),
                    insert:natural_output_streams():n_audio()))
if only_session then
  Session:save_state("", false, false, false, false, false)
  print("SESSION DONE")
  return
end

local count = 0
for i = 0, plugin:parameter_count() - 1 do
  local port = plugin:nth_parameter(i, false)
  if plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then
    local _, d = plugin:get_parameter_descriptor(port, ARDOUR.ParameterDescriptor())
    local value = ARDOUR.LuaAPI.get_plugin_insert_param(insert, count, false)
    print(string.format("PARAM %d | %s | %g", count, d[2].label, value))
    count = count + 1
  end
end
print("PARAMS " .. count)

local capture = only(Session:new_audio_track(2, 2, nil, 1, "capture",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false))
capture:input():disconnect_all(nil)
for c = 0, 1 do
  assert(AudioEngine:connect(synth:output():audio(c):name(), capture:input():audio(c):name()) == 0,
         "cannot connect the synth to the capture track")
end

local function send(bytes)
  local parser = ARDOUR.RawMidiParser()
  for _, b in ipairs(bytes) do
    if parser:process_byte(b) then
      assert(synth:to_midi_track():write_immediate_event(Evoral.EventType.MIDI_EVENT,
             parser:buffer_size(), parser:midi_buffer()), "MIDI event refused")
    end
  end
end

-- Steps of 20 ms: a minute, as every wait of the tests allows a busy machine.
local waitSteps = 3000
capture:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
for _ = 1, waitSteps do
  if Session:actively_recording() then break end
  ARDOUR.LuaAPI.usleep(20000)
end
assert(Session:actively_recording(), "the session does not record")
ARDOUR.LuaAPI.usleep(200000)
for _, note in ipairs{60, 64, 67} do
  send{0x90, note, 100}
  ARDOUR.LuaAPI.usleep(300000)
  send{0x80, note, 0}
  ARDOUR.LuaAPI.usleep(100000)
end
ARDOUR.LuaAPI.usleep(400000)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
for _ = 1, waitSteps do
  if not Session:transport_rolling() then break end
  ARDOUR.LuaAPI.usleep(20000)
end
Session:disable_record(false, false)
-- The take becomes a region once the host has written its files, after the
-- transport stopped.
for _ = 1, waitSteps do
  if not capture:playlist():region_list():empty() then break end
  ARDOUR.LuaAPI.usleep(20000)
end

for r in capture:playlist():region_list():iter() do
  local ar = r:to_audioregion()
  for c = 0, ar:n_channels() - 1 do
    print("TAKE " .. ar:source(c):to_filesource():path())
  end
end
Session:save_state("", false, false, false, false, false)
print("RENDER DONE")
