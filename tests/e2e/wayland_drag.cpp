// Drags addresses as a Wayland file manager does: wayland_drag URI...
// Shows a red square; a press of the first button on it starts a drag that
// offers the addresses as text/uri-list, and the compositor carries it
// wherever the pointer goes. Prints "shown" once the square is on the
// screen, "dropped" when the target took the drop and read it. Exit code 0
// when the target took it, 2 when the drag ended without a drop, 1 when the
// protocol could not be run to its end (or nothing happened for a minute).
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "xdg-shell-client-protocol.h"

namespace {

constexpr int kSide = 160;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kButtonLeft = 0x110;  // BTN_LEFT

struct State {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_data_device_manager* manager = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_surface* surface = nullptr;
    wl_pointer* pointer = nullptr;
    wl_data_device* device = nullptr;
    wl_data_source* source = nullptr;
    wl_data_offer* offer = nullptr;  // the compositor's latest offer to us
    std::string payload;
    bool configured = false;
    bool shown = false;
    bool pointerOnSquare = false;
    bool dragging = false;
    bool sent = false;
    int result = -1;  // the exit code, once the drag has ended
};

void Registry(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* s = static_cast<State*>(data);
    auto bind = [&](const wl_interface* iface, uint32_t most) {
        return wl_registry_bind(registry, name, iface, version < most ? version : most);
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        s->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        s->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->seat)
        s->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
    else if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0)
        s->manager = static_cast<wl_data_device_manager*>(bind(&wl_data_device_manager_interface, 3));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        s->shell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
}
void RegistryRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Registry, RegistryRemove};

void Ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShell = {Ping};

void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    static_cast<State*>(data)->configured = true;
}
const xdg_surface_listener kSurface = {SurfaceConfigure};

void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void ToplevelClose(void* data, xdg_toplevel*) { static_cast<State*>(data)->result = 1; }
// Filled by name: newer protocol headers add events that the versions
// bound here never send.
const xdg_toplevel_listener kToplevel = [] {
    xdg_toplevel_listener l{};
    l.configure = ToplevelConfigure;
    l.close = ToplevelClose;
    return l;
}();

// The drop's side of the source: the target asks for the list, takes it,
// and says when it is done with it.
void SourceTarget(void*, wl_data_source*, const char*) {}
void SourceSend(void* data, wl_data_source*, const char* mime, int32_t fd) {
    auto* s = static_cast<State*>(data);
    if (std::strcmp(mime, "text/uri-list") == 0) {
        const char* p = s->payload.data();
        size_t left = s->payload.size();
        while (left > 0) {
            const ssize_t n = write(fd, p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        s->sent = true;
    }
    close(fd);
}
void SourceCancelled(void* data, wl_data_source*) {
    auto* s = static_cast<State*>(data);
    std::printf("cancelled\n");
    s->result = 2;
}
void SourceDropPerformed(void*, wl_data_source*) {}
void SourceFinished(void* data, wl_data_source*) {
    auto* s = static_cast<State*>(data);
    std::printf(s->sent ? "dropped\n" : "finished unread\n");
    s->result = s->sent ? 0 : 2;
}
void SourceAction(void*, wl_data_source*, uint32_t) {}
const wl_data_source_listener kSource = {SourceTarget,        SourceSend,     SourceCancelled,
                                         SourceDropPerformed, SourceFinished, SourceAction};

// What the compositor offers this program (its clipboard, say) is of no
// use here; only the latest offer is kept, to be given back.
void DeviceOffer(void* data, wl_data_device*, wl_data_offer* offer) {
    auto* s = static_cast<State*>(data);
    if (s->offer) wl_data_offer_destroy(s->offer);
    s->offer = offer;
}
void DeviceEnter(void*, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer*) {}
void DeviceLeave(void*, wl_data_device*) {}
void DeviceMotion(void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void DeviceDrop(void*, wl_data_device*) {}
void DeviceSelection(void*, wl_data_device*, wl_data_offer*) {}
const wl_data_device_listener kDevice = {DeviceOffer,  DeviceEnter, DeviceLeave,
                                         DeviceMotion, DeviceDrop,  DeviceSelection};

void PointerEnter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
    auto* s = static_cast<State*>(data);
    s->pointerOnSquare = surface == s->surface;
}
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    static_cast<State*>(data)->pointerOnSquare = false;
}
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void PointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
    auto* s = static_cast<State*>(data);
    if (button != kButtonLeft || state != WL_POINTER_BUTTON_STATE_PRESSED || !s->pointerOnSquare || s->dragging) return;
    // The press's serial is what lets the compositor start the drag.
    s->source = wl_data_device_manager_create_data_source(s->manager);
    wl_data_source_add_listener(s->source, &kSource, s);
    wl_data_source_offer(s->source, "text/uri-list");
    wl_data_source_set_actions(s->source, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
    wl_data_device_start_drag(s->device, s->source, s->surface, nullptr, serial);
    s->dragging = true;
    std::printf("dragging\n");
    std::fflush(stdout);
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointer = [] {
    wl_pointer_listener l{};
    l.enter = PointerEnter;
    l.leave = PointerLeave;
    l.motion = PointerMotion;
    l.button = PointerButton;
    l.axis = PointerAxis;
    l.frame = PointerFrame;
    l.axis_source = PointerAxisSource;
    l.axis_stop = PointerAxisStop;
    l.axis_discrete = PointerAxisDiscrete;
    return l;
}();

// A buffer of one colour in shared memory.
wl_buffer* SolidBuffer(wl_shm* shm) {
    const int stride = kSide * 4, size = stride * kSide;
    const int fd = memfd_create("wayland-drag", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* p = static_cast<uint32_t*>(pixels);
    for (int i = 0; i < kSide * kSide; ++i) p[i] = kRed;
    munmap(pixels, static_cast<size_t>(size));
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kSide, kSide, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wayland_drag URI...\n");
        return 1;
    }
    State s;
    for (int i = 1; i < argc; ++i) s.payload += std::string(argv[i]) + "\r\n";
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland_drag: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &s);
    wl_display_roundtrip(display);
    if (!s.compositor || !s.shm || !s.seat || !s.manager || !s.shell) {
        std::fprintf(stderr, "wayland_drag: the compositor lacks a global this needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(s.shell, &kShell, &s);
    s.pointer = wl_seat_get_pointer(s.seat);
    wl_pointer_add_listener(s.pointer, &kPointer, &s);
    s.device = wl_data_device_manager_get_data_device(s.manager, s.seat);
    wl_data_device_add_listener(s.device, &kDevice, &s);

    s.surface = wl_compositor_create_surface(s.compositor);
    xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(s.shell, s.surface);
    xdg_surface_add_listener(xdgSurface, &kSurface, &s);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &kToplevel, &s);
    xdg_toplevel_set_title(toplevel, "wayland-drag");
    wl_surface_commit(s.surface);

    wl_buffer* buffer = SolidBuffer(s.shm);
    if (!buffer) return 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (s.result < 0) {
        if (s.configured && !s.shown) {
            wl_surface_attach(s.surface, buffer, 0, 0);
            wl_surface_damage(s.surface, 0, 0, kSide, kSide);
            wl_surface_commit(s.surface);
            wl_display_roundtrip(display);
            s.shown = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
        wl_display_dispatch_pending(display);
        wl_display_flush(display);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            std::fprintf(stderr, "wayland_drag: no drop within a minute\n");
            return 1;
        }
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) > 0 && wl_display_dispatch(display) < 0) {
            std::fprintf(stderr, "wayland_drag: the connection failed\n");
            return 1;
        }
    }
    std::fflush(stdout);
    // Everything made is given back, so a leak checker finds nothing.
    if (s.source) wl_data_source_destroy(s.source);
    if (s.offer) wl_data_offer_destroy(s.offer);
    // The release requests are newer than the objects; older ones are only
    // forgotten.
    if (wl_data_device_get_version(s.device) >= 2) wl_data_device_release(s.device);
    else wl_data_device_destroy(s.device);
    if (wl_pointer_get_version(s.pointer) >= 3) wl_pointer_release(s.pointer);
    else wl_pointer_destroy(s.pointer);
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(xdgSurface);
    wl_surface_destroy(s.surface);
    wl_buffer_destroy(buffer);
    xdg_wm_base_destroy(s.shell);
    wl_data_device_manager_destroy(s.manager);
    if (wl_seat_get_version(s.seat) >= 5) wl_seat_release(s.seat);
    else wl_seat_destroy(s.seat);
    wl_shm_destroy(s.shm);
    wl_compositor_destroy(s.compositor);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return s.result;
}
