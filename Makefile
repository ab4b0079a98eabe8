# PlumQuill: `make run` starts the program, `make test` runs every test.
# Each target installs what it needs on a fresh Debian 12 machine (as root) first.

BUILD      ?= build
JOBS       ?= $(shell nproc)
APT_PACKAGES := build-essential cmake pkg-config git ca-certificates \
	libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev \
	libx11-dev libxtst-dev libxi-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev \
	libbrotli-dev brotli googletest libgtest-dev libgmock-dev \
	chromium xvfb xauth xdotool x11-utils x11-xserver-utils openbox dbus dbus-x11 \
	trayer xclip imagemagick openssl procps fonts-noto-cjk fonts-noto-color-emoji curl \
	librsvg2-bin file lintian desktop-file-utils appstream dpkg-repack
# GNOME on Wayland for its tests (tests/wayland), without the hundreds of packages a whole
# GNOME desktop recommends.
DESKTOP_APT_PACKAGES := gnome-shell mutter gnome-settings-daemon xwayland python3-dbus python3-gi
# Two native note programs the benchmarks measure beside ours.
BENCH_APT_PACKAGES := xpad gnote

# The test program built a second time, in its own folder, against the loopback stand-ins of the
# cloud backend and Google Drive (tests/standins/) on these fixed ports; the end-to-end tests of
# the cloud synchronisation start the stand-ins there. The page's requests give up after a minute,
# or 15 s without a byte, so that a test of a silent backend need not wait minutes.
STANDIN_BUILD := $(BUILD)/standins
STANDIN_SETTINGS := -DPLUMQUILL_BACKEND_URL=http://127.0.0.1:47831 \
	-DPLUMQUILL_CALLBACK_URL=http://127.0.0.1:47831/desktop-callback/ \
	-DPLUMQUILL_BACKEND_KEY=test-publishable-key -DPLUMQUILL_DRIVE_API_URL=http://127.0.0.1:47832 \
	-DPLUMQUILL_PAGE_REQUEST_LIMIT_MS=60000 -DPLUMQUILL_PAGE_STALL_LIMIT_MS=15000

# The Debian package `make package` builds (CPack, cmake/Packaging.cmake) in the build folder.
VERSION := $(shell sed -n 's/^project.plumquill VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
PACKAGE = $(BUILD)/plumquill_$(VERSION)_$(shell dpkg --print-architecture).deb

.PHONY: deps build build-standins install package check-reproducible run test bench check-fresh clean

# The page's tools run on the Node.js that web/package.json's `engines` names (Debian 12's nodejs
# is 18). node_modules is installed again whenever the Node.js major version or the lockfile
# changes: what npm installed under another Node.js may not run under this one.
NODE_MIN := $(shell sed -n 's/^ *"node": ">=\([0-9]*\)".*/\1/p' web/package.json)

deps:
	@missing=$$(command -v npm >/dev/null || echo nodejs npm; for p in $(APT_PACKAGES) $(EXTRA_APT_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	desktop=$$(for p in $(DESKTOP_APT_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing$$desktop" ] && [ "$$(id -u)" != 0 ]; then \
		echo "deps: these Debian packages are missing; install them as root (sudo make deps):" $$missing $$desktop >&2; exit 1; \
	fi; \
	if [ -n "$$missing$$desktop" ]; then \
		echo "deps: installing" $$missing $$desktop; \
		DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
		{ [ -z "$$missing" ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; } && \
		{ [ -z "$$desktop" ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$desktop >/dev/null; }; \
	fi
	@node=$$(node -p process.versions.node 2>/dev/null || echo none); major=$${node%%.*}; \
	case $$major in ''|*[!0-9]*) major=0;; esac; \
	if [ $$major -lt $(NODE_MIN) ]; then \
		echo "deps: the page's tools need Node.js $(NODE_MIN) or newer (web/package.json, engines); node: $$node" >&2; exit 1; \
	fi; \
	stamp="node $$major, lockfile $$(sha256sum < web/package-lock.json | cut -c1-64)"; \
	if [ "$$(cat web/node_modules/.plumquill-installed 2>/dev/null)" != "$$stamp" ]; then \
		echo "deps: installing the page's packages (npm ci, Node.js $$node)"; \
		npm ci --prefix web --engine-strict --no-audit --no-fund --loglevel=error && \
		echo "$$stamp" > web/node_modules/.plumquill-installed; \
	fi

# Each build says what it builds in one line; its output goes to its folder's build.log, whose
# tail shows when it fails. CMAKE_OPTIONS adds settings to the configure step.
build: deps
	@tools/logged $(BUILD)/build.log "build: $(BUILD)" sh -c \
		'cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_OPTIONS) && cmake --build $(BUILD) -j $(JOBS)'

build-standins: build
	@tools/logged $(STANDIN_BUILD)/build.log "build: $(STANDIN_BUILD), the test program against the stand-ins" sh -c \
		'cmake -S . -B $(STANDIN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(STANDIN_SETTINGS) && cmake --build $(STANDIN_BUILD) --target plumquill-e2e -j $(JOBS)'

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# The package's file times are the commit's (SOURCE_DATE_EPOCH, unless given; outside a git
# checkout, the release date), so that two builds of one commit give the same file.
ifeq ($(SOURCE_DATE_EPOCH),)
SOURCE_DATE_EPOCH := $(shell git log -1 --format=%ct 2>/dev/null || \
	date -u -d "$$(sed -n 's/^set(PLUMQUILL_RELEASE_DATE \(.*\))/\1/p' CMakeLists.txt)" +%s)
endif
export SOURCE_DATE_EPOCH

package: build
	@tools/logged $(BUILD)/cpack.log "package: $(PACKAGE)" sh -c 'cd $(BUILD) && cpack'

# The package built once more in a folder of its own, without the tests, is the same file.
check-reproducible: package
	@$(MAKE) --no-print-directory package BUILD=$(BUILD)/again CMAKE_OPTIONS=-DPLUMQUILL_TESTS=OFF
	@cmp $(PACKAGE) $(BUILD)/again/$(notdir $(PACKAGE)) && echo "package: built twice, the same file"

run: build
	@tools/run-program $(BUILD)/plumquill

# Every phase runs, each in one line with its log in $(BUILD)/test-logs/, and a summary ends
# the run (tools/run-tests); the system install needs root and is skipped without it.
test: deps
	@MAKE="$(MAKE)" JOBS=$(JOBS) tools/run-tests $(BUILD) $(STANDIN_BUILD) $(PACKAGE)

bench: EXTRA_APT_PACKAGES = $(BENCH_APT_PACKAGES)
bench: build build-standins
	bench/run $(BUILD)

# The README's commands on a fresh Debian 12 made with debootstrap (as root, with the network;
# half an hour or more): tests/fresh-debian/run.
check-fresh:
	@command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
	tests/fresh-debian/run

clean:
	rm -rf $(BUILD) web/dist
