-- Velvane's own script package: a greeting in the Spectrum's colours, drawn
-- with the saver's text and colour functions over the machine's picture.
-- The saver plays it while the base folder's "Scripts" folder holds no
-- package of your own.

Script_Details = {
  Name = "Velvane Demo",
  Author = "Velvane",
  Version = "1.0",
  Description = "A greeting in colour, played until you add script packages of your own.",
}

-- The bright colours of the Spectrum's palette, blue to white.
local kColours = { "#0000FF", "#FF0000", "#FF00FF", "#00FF00", "#00FFFF", "#FFFF00", "#FFFFFF" }
-- The four stripes of the Spectrum's badge.
local kStripes = { "#FF0000", "#FFFF00", "#00FF00", "#00FFFF" }

local kTitle = "Velvane 2"
-- Advance of each letter of the title in the overlay's font, in pixels.
local kAdvance = { V = 9, e = 8, l = 4, v = 8, a = 8, n = 8, [" "] = 4, ["2"] = 8 }

local kLines = {
  "A ZX Spectrum screen saver",
  "Script packages go in the Scripts folder",
  "of the base folder, snapshots in Snapshots.",
}
local kScroller = "Welcome to Velvane ... put your snapshots in the base folder's Snapshots folder and "
  .. "script packages in its Scripts folder, and the saver plays your library ...     "

-- A hue (0 to 1) as red, green and blue levels of at most `level`.
local function Hue(h, level)
  local function channel(offset)
    local v = math.abs(((h + offset) % 1) * 6 - 3) - 1
    return math.floor(math.max(0, math.min(1, v)) * level)
  end
  return channel(0), channel(2 / 3), channel(1 / 3)
end

-- A text with a black shadow, so that it reads on any picture.
local function Say(x, y, text, colour)
  velv.Text(x + 1, y + 1, text, 1, "black")
  velv.Text(x, y, text, 1, colour)
end

local function Frame(t)
  velv.ClearAllText()
  velv.SetBackgroundColour(Hue(t / 40, 96))

  -- The title, its letters riding a wave and taking the colours in turn.
  local x = 24
  for i = 1, #kTitle do
    local letter = kTitle:sub(i, i)
    local y = 20 + math.floor(5 * math.sin(t * 3 + i * 0.7) + 0.5)
    local colour = kColours[(i + math.floor(t * 3)) % #kColours + 1]
    if letter ~= " " then Say(x, y, letter, colour) end
    x = x + (kAdvance[letter] or 8)
  end
  for i, colour in ipairs(kStripes) do
    Say(x + 8 + i * 6, 20, "/", colour)
  end

  for i, line in ipairs(kLines) do
    Say(24, 40 + i * 16, line, i == 1 and "#00FFFF" or "#FFFFFF")
  end

  -- The scroller along the bottom, 60 pixels a second.
  local width = #kScroller * 7
  local offset = (t * 60) % width
  Say(352 - offset, 266, kScroller, "#FFFF00")
  Say(352 - offset + width, 266, kScroller, "#FFFF00")
end

function Script_Start()
  local start = velv.GetTimer()
  while true do
    Frame(velv.GetTimer() - start)
    velv.Sleep(0.04)
  end
end
