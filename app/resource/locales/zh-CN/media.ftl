
## media
media_buffered = 已缓冲
media_buffered_unavailable = 未报告缓冲情况
media_clip = 片段
media_clip_credit = 为本展示库制作的示例媒体
media_clip_title = 示例片段
media_error = { $kind ->
    [invalid] 媒体无效（{ $operation }）。
    [unsupported] 不支持此格式（{ $operation }）。
    [playback] 播放失败（{ $operation }）。
   *[command] 命令失败（{ $operation }）。
}
media_error_title = 播放问题
media_load = 加载
media_mute = 静音
media_none = 未加载任何内容
media_now_playing = 正在播放
media_pause = 暂停
media_play = 播放
media_playback_section = 播放
media_played = 已播放
media_player_section = 播放器
media_rate = 速度
media_readout_section = 状态
media_remote = { $command ->
    [play] 遥控：播放
    [pause] 遥控：暂停
    [toggle] 遥控：播放或暂停
    [stop] 遥控：停止
    [next] 遥控：下一项
    [previous] 遥控：上一项
    [seek] 遥控：跳转
    [forward] 遥控：快进
    [backward] 遥控：快退
   *[none] 尚无遥控命令
}
media_remote_title = 遥控命令
media_state = { $state ->
    [idle] 空闲
    [loading] 加载中
    [playing] 播放中
    [paused] 已暂停
    [ended] 已结束
   *[error] 错误
}
media_stream_title = 网络电台
media_system_note = 桌面的媒体控件可以控制此播放器。
media_system_section = 系统控件
media_volume = 音量
media_volume_fixed = 音量由系统设定
