# The running window addressed in dialog units, for the X11 end-to-end scripts. The caller sets
# wid (the window), WIDTH and HEIGHT (its size: xdotool getwindowgeometry --shell) and work.

# Window coordinates of a dialog-unit point (the template is 170 x 199).
at() { echo $(( ($1 * WIDTH + 85) / 170 )) $(( ($2 * HEIGHT + 99) / 199 )); }
click() { xdotool mousemove --window "$wid" $(at "$1" "$2") click 1; }
# A picture of a control's rectangle: shot X Y W H NAME (into $work/NAME.png)
shot() {
  local x y w h
  read -r x y < <(at "$1" "$2"); read -r w h < <(at "$3" "$4")
  import -window "$wid" -crop "${w}x${h}+${x}+${y}" +repage "$work/$5.png"
}
