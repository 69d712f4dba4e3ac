#include "platform/media/audio/AudioDevice.h"

#include <SDL.h>

#include "platform/media/audio/AudioError.h"
#include "platform/media/audio/SoundLibraryQuiet.h"

namespace media {

namespace {
fnd::Error noDevice(const std::string& what) {
    return fnd::Error(audio_error::kNoDevice, kAudioErrorDomain, what + ": " + SDL_GetError());
}

// Audio is a subsystem of its own: the window may or may not have started SDL already.
// Looking for a sound card where there is none makes the sound library complain on standard
// error; the failure reaches the caller as an error value instead.
bool startAudio() {
    quietSoundLibrary();
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}
}  // namespace

AudioDevice::Opened AudioDevice::open(int sampleRate, Fill fill) {
    std::unique_ptr<AudioDevice> device(new AudioDevice());
    device->fill_ = std::move(fill);
    return start(std::move(device), sampleRate, 1024);
}

AudioDevice::Opened AudioDevice::openCapture(int sampleRate, Take take) {
    std::unique_ptr<AudioDevice> device(new AudioDevice());
    device->capture_ = true;
    device->take_ = std::move(take);
    return start(std::move(device), sampleRate, 512);
}

AudioDevice::Opened AudioDevice::start(std::unique_ptr<AudioDevice> device, int sampleRate, uint16_t samples) {
    const std::string what = device->capture_ ? "no audio input" : "no audio output";
    if (!startAudio()) return {nullptr, noDevice(what)};
    if (device->capture_ && SDL_GetNumAudioDevices(1) <= 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return {nullptr, fnd::Error(audio_error::kNoDevice, kAudioErrorDomain, what)};
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = samples;
    want.callback = &AudioDevice::callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our mono float stream to whatever the card takes.
    device->id_ = SDL_OpenAudioDevice(nullptr, device->capture_ ? 1 : 0, &want, &have, 0);
    if (device->id_ == 0) {
        auto error = noDevice(what);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return {nullptr, error};
    }
    return {std::move(device), std::nullopt};
}

bool AudioDevice::hasCaptureDevice() {
    if (!startAudio()) return false;
    bool any = SDL_GetNumAudioDevices(1) > 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return any;
}

AudioDevice::~AudioDevice() {
    // A device that never opened holds no share of the audio subsystem: quitting it again
    // would end audio for whoever else started it.
    if (id_ == 0) return;
    SDL_CloseAudioDevice(id_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::resume() { SDL_PauseAudioDevice(id_, 0); }

void AudioDevice::pause() { SDL_PauseAudioDevice(id_, 1); }

void AudioDevice::callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<AudioDevice*>(self);
    int frames = bytes / int(sizeof(float));
    if (device->capture_) {
        if (device->take_) device->take_(reinterpret_cast<const float*>(stream), frames);
    } else {
        device->fill_(reinterpret_cast<float*>(stream), frames);
    }
}

}  // namespace media
