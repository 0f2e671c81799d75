-- Read after the stock settings, before they are enabled (90-enable-all).
-- No sound cards or cameras, no portal and no device reservation (both
-- want a session bus), and nothing remembered from one run to the next.
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
device_defaults.properties["use-persistent-storage"] = false
stream_defaults.enabled = false
