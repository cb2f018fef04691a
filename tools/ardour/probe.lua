ardour {
	["type"]    = "dsp",
	name        = "TamsoProbe",
	category    = "Utility",
	license     = "MIT",
	author      = "test",
	description = [[counts zero crossings and samples of the first channel]]
}
function dsp_ioconfig () return { [1] = { audio_in = -1, audio_out = -1}, } end
function dsp_init (rate)
	self:shmem ():allocate (4)
	self:shmem ():clear ()
end
local prev = 0
function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ():to_float (0):array ()
	local a = ins[1]:array ()
	for i = 1, n_samples do
		local x = a[i]
		if x ~= x then shm[4] = shm[4] + 1 end
		if prev < 0 and x >= 0 then shm[1] = shm[1] + 1 end
		if math.abs (x) > shm[3] then shm[3] = math.abs (x) end
		prev = x
	end
	shm[2] = shm[2] + n_samples
	for c = 1, #outs do if ins[c] ~= outs[c] then ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples) end end
end
