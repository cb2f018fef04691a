-- Loads the session the editor check saved and prints what Ardour kept of Tamso: whether it is
-- enabled (Ardour follows the plug-in's Bypass), the values of its Bypass and Control parameters
-- and the latency the plug-in reports to Ardour.
AudioEngine:set_backend ("JACK", "", "")
local dir = os.getenv ("TAMSO_ARDOUR_SESSION")
if not load_session (dir, "tamso") then print ("FAIL: session did not load") os.exit (1) end
local found = false
for r in Session:get_routes ():iter () do
	for i = 0, 8 do
		local proc = r:nth_plugin (i)
		if not proc:isnil () and proc:display_name () == "Tamso" then
			found = true
			local plug = proc:to_insert ():plugin (0)
			local values = {}
			for j = 0, plug:parameter_count () - 1 do
				values[plug:parameter_label (j)] = ARDOUR.LuaAPI.get_processor_param (proc, j, true)
			end
			print (string.format ("saved: Tamso %s, Bypass %.0f, Control %.2f",
				proc:to_insert ():enabled () and "enabled" or "bypassed", values["Bypass"] or -1, values["Control"] or -1))
			-- The latency Ardour compensates for the plug-in (its state has Latency Notification).
			print (string.format ("saved: Tamso's latency %d samples", proc:signal_latency ()))
		end
	end
end
close_session ()
if not found then print ("FAIL: Tamso missing from the saved session") os.exit (1) end
