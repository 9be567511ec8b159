# Sourced by scripts/test: the browser build (scripts/web), made from the test
# tree's data folder, so the web-labelled tests of the main run find it in
# build/web and build/web-tree. Only the engine, the framework, the game and
# the simulator are compiled for the browser, incrementally.
web_started=$(date +%s)
"$ROOT/scripts/web" --native-tree "$BUILD"
echo "The browser build took $(( $(date +%s) - web_started )) s"
