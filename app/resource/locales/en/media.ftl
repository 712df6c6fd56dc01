
## media
media_buffered = Buffered
media_buffered_unavailable = Buffering is not reported
media_clip = Clip
media_clip_credit = Sample media made for this gallery
media_clip_title = Sample clip
media_error = { $kind ->
    [invalid] The media is not valid ({ $operation }).
    [unsupported] This format is not supported ({ $operation }).
    [playback] Playback failed ({ $operation }).
   *[command] The command failed ({ $operation }).
}
media_error_title = Playback problem
media_load = Load
media_mute = Mute
media_none = Nothing loaded
media_now_playing = Now playing
media_pause = Pause
media_play = Play
media_playback_section = Playback
media_played = Played
media_player_section = Player
media_rate = Speed
media_readout_section = Status
media_remote = { $command ->
    [play] Remote: play
    [pause] Remote: pause
    [toggle] Remote: play or pause
    [stop] Remote: stop
    [next] Remote: next
    [previous] Remote: previous
    [seek] Remote: seek
    [forward] Remote: skip forward
    [backward] Remote: skip back
   *[none] No remote command yet
}
media_remote_title = Remote commands
media_state = { $state ->
    [idle] Idle
    [loading] Loading
    [playing] Playing
    [paused] Paused
    [ended] Ended
   *[error] Error
}
media_stream_title = Internet radio
media_system_note = The desktop’s media controls can drive this player.
media_system_section = System controls
media_volume = Volume
media_volume_fixed = Volume is set by the system
