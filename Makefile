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
	librsvg2-bin file lintian desktop-file-utils appstream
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

.PHONY: deps build build-standins install package run test bench clean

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

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) > $(BUILD)/build.log 2>&1 || { cat $(BUILD)/build.log; exit 1; }

build-standins: build
	@cmake -S . -B $(STANDIN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(STANDIN_SETTINGS) >/dev/null
	@cmake --build $(STANDIN_BUILD) --target plumquill-e2e -j $(JOBS) > $(STANDIN_BUILD)/build.log 2>&1 || { cat $(STANDIN_BUILD)/build.log; exit 1; }

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

package: build
	@cd $(BUILD) && cpack > cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@echo "package: $(PACKAGE)"

run: build
	@tools/run-program $(BUILD)/plumquill

test: build build-standins package
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	npm --prefix web test
	tests/e2e/run $(BUILD)/plumquill $(STANDIN_BUILD)/plumquill-e2e
	tests/wayland/run $(BUILD)/plumquill
	tests/install/run $(PACKAGE) $(BUILD)/plumquill-e2e

bench: EXTRA_APT_PACKAGES = $(BENCH_APT_PACKAGES)
bench: build build-standins
	bench/run $(BUILD)

clean:
	rm -rf $(BUILD) web/dist
