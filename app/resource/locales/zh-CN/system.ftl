
## battery
battery_charging = 正在充电
battery_level = 电量
battery_reading = 电池：{ $percent } · { $state }
battery_reading_absent = 此设备没有电池
battery_reading_none = 尚未读取电池状态
battery_refresh = 读取电池

## deviceinfo
deviceinfo_model = 型号：{ $value }
deviceinfo_no = 否
deviceinfo_refresh = 读取设备信息
deviceinfo_simulator = 模拟器：{ $value }
deviceinfo_system = 系统：{$name} {$version}
deviceinfo_yes = 是

## sensor
sensor_accelerometer = 加速度计
sensor_axis_x = x
sensor_axis_y = y
sensor_axis_z = z
sensor_calibrated = 已校准
sensor_compass = 指南针
sensor_compass_hint = 将设备放平以读取方向。
sensor_east = 东
sensor_gyroscope = 陀螺仪
sensor_heading = 方向 { $degrees }°
sensor_live = 实时
sensor_magnetometer = 磁力计
sensor_north = 北
sensor_permission = 运动权限
sensor_reading = x { $x } · y { $y } · z { $z } { $unit }
sensor_rotation = 旋转
sensor_rotation_hint = 转动设备，观察转速变化。
sensor_south = 南
sensor_tilt = 倾斜
sensor_tilt_hint = 倾斜设备以移动气泡。
sensor_unavailable = 此传感器不可用
sensor_uncalibrated_hint = 将设备按 8 字形移动以校准。
sensor_unit_acceleration = m/s²
sensor_unit_magnetic = µT
sensor_unit_rotation = rad/s
sensor_waiting = 正在等待读数…
sensor_west = 西

## system
system_back_arm = 接管返回
system_back_hint = 启用后，返回手势在此处处理，而不会离开页面。
system_back_press = 按下返回
system_back_status = 剩余 { $remaining } 次，已处理 { $handled } 次
system_back_stop = 停止接管
