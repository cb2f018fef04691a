-- Plays a sine through Tamso in an Ardour session on a JACK dummy server and reports the pitch
-- that comes out for several Control positions, then saves the session and loads it again to
-- check that the plug-in's state comes back.
AudioEngine:set_backend ("JACK", "", "")
local dir = os.getenv ("TAMSO_ARDOUR_SESSION")
local s = create_session (dir, "tamso", 48000)
if not s then print ("FAIL: no session") os.exit (1) end
local tr = Session:new_audio_track (1, 1, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local gen = ARDOUR.LuaAPI.new_luaproc (Session, "SinGen")
tr:add_processor_by_index (gen, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param (gen, 0, 440)
ARDOUR.LuaAPI.set_processor_param (gen, 1, -12)
local p = ARDOUR.LuaAPI.new_plugin (Session, "Tamso", ARDOUR.PluginType.VST3, "")
if p:isnil () then print ("FAIL: Tamso not found") os.exit (1) end
tr:add_processor_by_index (p, 1, nil, true)
local probe = ARDOUR.LuaAPI.new_luaproc (Session, "TamsoProbe")
tr:add_processor_by_index (probe, 2, nil, true)
local failed = false
-- Control Start "0" (item 26), Control End "+12" (item 38), Control 0 / 50 / 100.
for _, case in ipairs ({ {0, 440.0}, {50, 622.25}, {100, 880.0} }) do
	ARDOUR.LuaAPI.set_processor_param (p, 5, 26)
	ARDOUR.LuaAPI.set_processor_param (p, 6, 38)
	ARDOUR.LuaAPI.set_processor_param (p, 7, case[1])
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep (1500000)
	local shm = probe:to_insert ():plugin (0):to_luaproc ():shmem ():to_float (0):array ()
	shm[1] = 0 shm[2] = 0 shm[3] = 0 shm[4] = 0
	ARDOUR.LuaAPI.usleep (2000000)
	local hz = shm[1] * 48000 / math.max (1, shm[2])
	local ok = math.abs (hz - case[2]) < case[2] * 0.01 and shm[4] == 0
	failed = failed or not ok
	print (string.format ("%s Control %d: %.2f Hz (expected %.2f), peak %.3f, NaN samples %d",
		ok and "ok  " or "FAIL", case[1], hz, case[2], shm[3], shm[4]))
end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
Session:save_state ("", false, false, false, false, false)
close_session ()

local s2 = load_session (dir, "tamso")
if not s2 then print ("FAIL: session did not load") os.exit (1) end
local found = false
for r in Session:get_routes ():iter () do
	for i = 0, 8 do
		local proc = r:nth_plugin (i)
		if not proc:isnil () and proc:display_name () == "Tamso" then
			found = true
			local control = ARDOUR.LuaAPI.get_processor_param (proc, 7, true)
			local ok = math.abs (control - 100) < 1e-6
			failed = failed or not ok
			print (string.format ("%s reloaded Control = %.2f (expected 100)", ok and "ok  " or "FAIL", control))
		end
	end
end
if not found then print ("FAIL: Tamso missing after reload") failed = true end
close_session ()
if failed then os.exit (1) end
