
## battery
battery_charging = Charging
battery_level = Level
battery_reading = Battery: { $percent } · { $state }
battery_reading_absent = No battery in this device
battery_reading_none = Battery state not read yet
battery_refresh = Read battery

## deviceinfo
deviceinfo_model = Model: { $value }
deviceinfo_no = No
deviceinfo_refresh = Read device information
deviceinfo_simulator = Simulator: { $value }
deviceinfo_system = System: {$name} {$version}
deviceinfo_yes = Yes

## sensor
sensor_accelerometer = Accelerometer
sensor_axis_x = x
sensor_axis_y = y
sensor_axis_z = z
sensor_calibrated = Calibrated
sensor_compass = Compass
sensor_compass_hint = Hold the device flat to read the heading.
sensor_east = E
sensor_gyroscope = Gyroscope
sensor_heading = Heading { $degrees }°
sensor_live = Live
sensor_magnetometer = Magnetometer
sensor_north = N
sensor_permission = Motion permission
sensor_reading = x { $x } · y { $y } · z { $z } { $unit }
sensor_rotation = Rotation
sensor_rotation_hint = Turn the device to see the rates change.
sensor_south = S
sensor_tilt = Tilt
sensor_tilt_hint = Tilt the device to move the bubble.
sensor_unavailable = This sensor is not available
sensor_uncalibrated_hint = Move the device in a figure eight to calibrate.
sensor_unit_acceleration = m/s²
sensor_unit_magnetic = µT
sensor_unit_rotation = rad/s
sensor_waiting = Waiting for readings…
sensor_west = W

## system
system_back_arm = Handle back
system_back_hint = While armed, the back gesture is handled here instead of leaving the page.
system_back_press = Press back
system_back_status = { $remaining } left, { $handled } handled
system_back_stop = Stop handling
