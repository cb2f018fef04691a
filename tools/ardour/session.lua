-- Makes an Ardour session with one audio track that plays a sine through Tamso, and saves it,
-- for the editor check to open in Ardour's window.
AudioEngine:set_backend ("JACK", "", "")
local dir = os.getenv ("TAMSO_ARDOUR_SESSION")
local s = create_session (dir, "tamso", 48000)
if not s then print ("FAIL: no session") os.exit (1) end
local tr = Session:new_audio_track (1, 2, nil, 1, "Tamso", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local gen = ARDOUR.LuaAPI.new_luaproc (Session, "SinGen")
tr:add_processor_by_index (gen, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param (gen, 0, 440)
ARDOUR.LuaAPI.set_processor_param (gen, 1, -18)
local p = ARDOUR.LuaAPI.new_plugin (Session, "Tamso", ARDOUR.PluginType.VST3, "")
if p:isnil () then print ("FAIL: Tamso not found") os.exit (1) end
tr:add_processor_by_index (p, 1, nil, true)
Session:save_state ("", false, false, false, false, false)
close_session ()
print ("ok   session saved in " .. dir)
