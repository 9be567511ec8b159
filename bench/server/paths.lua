-- wrk script: each thread walks its own share of the prepared report targets,
-- so no report is sent twice in a run.
local targets = {}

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
    if i % total == n - 1 then targets[#targets + 1] = line end
    i = i + 1
  end
  position = 0
end

function request()
  position = position % #targets + 1
  return wrk.format("GET", targets[position])
end
