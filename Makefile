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

deps:
	@missing=$$(command -v npm >/dev/null || echo nodejs npm; for p in $(APT_PACKAGES) $(EXTRA_APT_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "installing:" $$missing; \
		DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
		DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	fi
	@if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then \
		echo "installing page packages"; npm ci --prefix web --no-audit --no-fund --loglevel=error; \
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
	tests/install/run $(PACKAGE) $(BUILD)/plumquill-e2e

bench: EXTRA_APT_PACKAGES = $(BENCH_APT_PACKAGES)
bench: build build-standins
	bench/run $(BUILD)

clean:
	rm -rf $(BUILD) web/dist
