-- wrk script: each thread walks its own share of the prepared report targets,
-- so no report is sent twice in a run while there are targets left. The
-- requests are formatted once, in init: a request then allocates nothing, so
-- the Lua collector never pauses a thread in the middle of the run (with a
-- large table of targets its pauses showed up as the server's p99).
local requests = {}

function setup(thread)
  thread:set("id", tostring(#threads_seen + 1))
  table.insert(threads_seen, thread)
end
threads_seen = {}

function init(args)
  local file = os.getenv("PLIM_TARGETS")
  local n = tonumber(id)
  local total = tonumber(os.getenv("PLIM_THREADS") or "1")
  local i = 0
  for line in io.lines(file) do
    if i % total == n - 1 then requests[#requests + 1] = wrk.format("GET", line) end
    i = i + 1
  end
  position = 0
  collectgarbage("collect")
end

function request()
  position = position % #requests + 1
  return requests[position]
end
